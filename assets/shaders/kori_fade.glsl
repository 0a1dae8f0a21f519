// The two-camera cross-fade: a wipe from left to right whose front is
// frayed by the cabin wall picture ("kori"): its windows open first, dark
// plates before bright rivets. "scale" goes from 0 (all camera 0) to 1 (all
// camera 1). A thin bright seam runs along the wipe's front, into the bloom
// too.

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
    // A coarse level: the front follows the wall's large shapes, not its grain.
    vec4 wall = textureLod(kori, uv, 4.0);
    float brightness = dot(wall.rgb, vec3(0.3, 0.5, 0.2)) * wall.a;
    float key = mix(uv.x, clamp(log2(max(brightness, 1e-4) * 40.0) / log2(12.0), 0.0, 1.0), 0.4);
    const float soft = 0.03;
    float front = scale * (1.0 + 2.0 * soft) - soft;
    float w = smoothstep(key - soft, key + soft, front);
    float seam = smoothstep(0.03, 0.0, abs(front - key)) * step(0.001, scale) * step(scale, 0.999);
    vec4 a = texture(primary, uv);
    vec4 b = texture(secondary, uv);
    out_color = vec4(mix(a.rgb, b.rgb, w) + vec3(1.0, 0.8, 0.5) * seam * 0.35, 1.0);
    vec3 bloom = mix(texture(primary_bloom, uv).rgb, texture(secondary_bloom, uv).rgb, w);
    out_bloom = vec4(bloom + vec3(1.0, 0.7, 0.4) * seam * 0.6, 1.0);
}
#endif
