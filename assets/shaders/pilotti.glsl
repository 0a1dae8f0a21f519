// The pilot. The mask marks the visor glass (red), the suit's light
// stripes (green) and the chest display (blue). The display shows a loading
// bar filled to "load" while the demo loads (time 0), then a level meter
// that dances on the beat, its ceiling set by the same "load".

#ifdef vertex
#include "layer_vertex.glsl"
#endif

#ifdef fragment
#include "layer_fragment.glsl"
uniform sampler2D mask;
uniform float load;

float hash(vec2 p) { return fract(sin(dot(p, vec2(41.3, 289.1))) * 43758.5453); }

void main() {
    vec4 color = layer_color();
    vec3 m = sample_at(mask, uv, dx, dy).rgb;
    float beat = exp(-fract(time) * 4.0) * step(0.001, time);

    // Visor: a highlight sweeping across every four beats and a few stars.
    float sweep = smoothstep(0.06, 0.0, abs(uv.x + uv.y * 0.6 - 0.55 - fract(time * 0.25) * 0.9));
    float star = step(0.985, hash(floor(uv * 90.0))) * (0.5 + 0.5 * sin(time * 6.0 + uv.x * 40.0));
    color.rgb += m.r * (vec3(0.55, 0.75, 1.0) * sweep * 0.6 + vec3(0.8) * star * 0.5);

    // Light stripes pulse on every beat.
    color.rgb = mix(color.rgb, vec3(0.25, 1.0, 0.85) * (1.2 + beat * 2.0), m.g * 0.7);

    // Display: local coordinates across the display rectangle.
    vec2 local = (uv - vec2(0.4297, 0.4297)) / vec2(0.1406, 0.0625);
    float lit;
    if (time <= 0.0) {
        float segment = step(0.2, fract(local.x * 12.0));
        lit = step(local.x, load) * segment;
    } else {
        float column = floor(local.x * 8.0);
        float level = load * (0.35 + 0.65 * abs(sin(time * 3.14159 * 0.5 + column * 1.7))) * (0.6 + 0.4 * beat);
        lit = step(local.y, level) * step(0.25, fract(local.x * 8.0));
    }
    vec3 panel = mix(vec3(0.02, 0.06, 0.05), vec3(0.3, 1.0, 0.5) * 1.4, lit);
    color.rgb = mix(color.rgb, panel, m.b);
    out_color = color;
}
#endif
