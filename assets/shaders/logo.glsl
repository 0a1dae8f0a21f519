// The title. A sheen sweeps across the chrome letters every eight beats;
// the letters and the sheen are written to the bloom image, so the title
// glows.

#ifdef vertex
#include "layer_vertex.glsl"
#endif

#ifdef fragment
#include "layer_fragment.glsl"
layout(location = 1) out vec4 out_bloom;

void main() {
    vec4 color = layer_color();
    float sweep = exp(-pow((uv.x - uv.y * 0.2 - (fract(time * 0.125) * 1.6 - 0.3)) * 7.0, 2.0));
    color.rgb += vec3(1.0, 0.95, 0.8) * sweep * 0.7;
    out_color = color;
    float beat = exp(-fract(time) * 3.0);
    out_bloom = vec4(color.rgb * (0.25 + 0.2 * beat) + vec3(0.9, 0.7, 1.0) * sweep * 0.8, color.a);
}
#endif
