// The two-camera cross-fade. The cabin wall picture ("kori") decides where
// the second camera shows through first: its dark windows open at once,
// then the wipe eats into the wall from dark to bright as "scale" goes from
// 0 (all camera 0) to 1 (all camera 1). A thin bright seam runs along the
// wipe's front, into the bloom too.

#ifdef vertex
in vec2 position;
out vec2 uv;
void main() {
    gl_Position = vec4(position, 0.0, 1.0);
    uv = position * 0.5 + 0.5;
}
#endif

#ifdef fragment
in vec2 uv;
uniform sampler2D primary;
uniform sampler2D secondary;
uniform sampler2D kori;
uniform sampler2D primary_bloom;
uniform sampler2D secondary_bloom;
uniform float scale;
layout(location = 0) out vec4 out_color;
layout(location = 1) out vec4 out_bloom;

void main() {
    vec4 wall = texture(kori, uv);
    float key = dot(wall.rgb, vec3(0.3, 0.5, 0.2)) * wall.a;
    const float soft = 0.12;
    float front = scale * (1.0 + 2.0 * soft) - soft;
    float w = smoothstep(key - soft, key + soft, front);
    float seam = w * (1.0 - w) * 4.0 * step(0.001, scale) * step(scale, 0.999);
    vec4 a = texture(primary, uv);
    vec4 b = texture(secondary, uv);
    out_color = vec4(mix(a.rgb, b.rgb, w) + vec3(1.0, 0.8, 0.5) * seam * 0.35, 1.0);
    vec3 bloom = mix(texture(primary_bloom, uv).rgb, texture(secondary_bloom, uv).rgb, w);
    out_bloom = vec4(bloom + vec3(1.0, 0.7, 0.4) * seam * 0.6, 1.0);
}
#endif
