// The caretaker. The bloom map marks what glows (the lantern, the cap
// badge, the keys, a glint on the glasses): it flickers like a flame, swells
// on each beat and is written to the bloom image as well as the picture.

#ifdef vertex
#include "layer_vertex.glsl"
#endif

#ifdef fragment
#include "layer_fragment.glsl"
uniform sampler2D bloomio;
layout(location = 1) out vec4 out_bloom;

void main() {
    vec4 color = layer_color();
    vec3 glow = sample_at(bloomio, uv, dx, dy).rgb;
    float flicker = 0.85 + 0.1 * sin(time * 23.0) * sin(time * 7.3) + 0.4 * exp(-fract(time) * 3.0);
    color.rgb += glow * 0.35 * flicker;
    out_color = color;
    out_bloom = vec4(glow * flicker * 1.6, color.a);
}
#endif
