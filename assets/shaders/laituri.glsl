// The launch pad at night: the tower's beacon blinks every two beats,
// lightning lights the sky at beats 8, 16 and 24, and the wet concrete
// shimmers with falling rain.

#ifdef vertex
#include "layer_vertex.glsl"
#endif

#ifdef fragment
#include "layer_fragment.glsl"

// The picture is 1280 x 960 pixels; the effects are placed in units of its
// first sight, the bottom-left 1024 x 576.
const vec2 kFirstSight = vec2(1280.0, 960.0) / vec2(1024.0, 576.0);

void main() {
    footprint();
    vec3 color = sample_at(image, uv, dx, dy).rgb;
    vec2 at = uv * kFirstSight;
    vec2 beacon = (at - vec2(0.9375, 0.9826)) * vec2(1.78, 1.0);
    float blink = step(fract(time * 0.5), 0.2);
    color += vec3(1.0, 0.15, 0.1) * blink * exp(-dot(beacon, beacon) * 900.0) * 2.0;
    float flash = 0.0;
    for (int i = 1; i <= 3; ++i) {
        float since = time - 8.0 * float(i);
        flash += step(0.0, since) * exp(-max(since, 0.0) * 5.0) * (0.6 + 0.4 * step(fract(since * 8.0), 0.5));
    }
    color += vec3(0.55, 0.6, 0.9) * flash * smoothstep(0.3, 1.0, at.y) * 0.8;
    color *= 1.0 + flash * 0.5;
    float wet = smoothstep(0.36, 0.3, at.y);
    color *= 1.0 + wet * 0.12 * sin(at.x * 310.0 + time * 5.0) * sin(at.y * 520.0 - time * 9.0);
    out_color = vec4(color, 1.0);
}
#endif
