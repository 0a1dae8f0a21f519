// Test cross-fade: secondary over primary by "scale", blooms likewise; "kori" adds a trace.
#ifdef vertex
in vec2 position;
out vec2 uv;
void main() {
    uv = position * 0.5 + 0.5;
    gl_Position = vec4(position, 0.0, 1.0);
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
    out_color = mix(texture(primary, uv), texture(secondary, uv), scale);
    out_color.rgb += texture(kori, uv).rgb * 0.001;
    out_bloom = mix(texture(primary_bloom, uv), texture(secondary_bloom, uv), scale);
}
#endif
