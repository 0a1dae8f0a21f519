// The potted plants. Leaves take an iridescent sheen from the silk shell
// pattern ("kotilo"), drifting with time; the shell flower on the right
// swirls with it; every plant brightens a little on the beat.

#ifdef vertex
#include "layer_vertex.glsl"
#endif

#ifdef fragment
#include "layer_fragment.glsl"
uniform sampler2D kotilo;

void main() {
    vec4 color = layer_color();
    vec3 silk = sample_at(kotilo, uv * vec2(8.0, 2.0) + vec2(time * 0.03, time * 0.01), dx * vec2(8.0, 2.0), dy * vec2(8.0, 2.0)).rgb;
    float leaf = smoothstep(0.02, 0.12, color.g - max(color.r, color.b));
    vec3 sheen = color.rgb * (0.7 + 0.8 * silk);
    color.rgb = mix(color.rgb, sheen, leaf * 0.6);
    float shell = smoothstep(0.2, 0.1, length((uv - vec2(0.9023, 0.797)) * vec2(4.0, 1.0)));
    vec2 swirl = (uv - vec2(0.9023, 0.797)) * vec2(12.0, 3.0);
    float a = time * 0.5;
    swirl = vec2(cos(a) * swirl.x - sin(a) * swirl.y, sin(a) * swirl.x + cos(a) * swirl.y);
    color.rgb = mix(color.rgb, color.rgb * sample_at(kotilo, swirl * 0.5, dx * 6.0, dy * 6.0).rgb * 1.4, shell * 0.7);
    color.rgb *= 1.0 + 0.15 * exp(-fract(time) * 4.0);
    out_color = color;
}
#endif
