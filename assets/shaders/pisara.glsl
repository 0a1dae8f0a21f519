// Rain. The time map gives each rain cell a phase (red), a place across
// the cell (green) and a speed (blue); a streak falls through each cell,
// in two sizes for depth. Over it, the drops on the glass from the
// picture, which shiver on the beat.

#ifdef vertex
#include "layer_vertex.glsl"
#endif

#ifdef fragment
#include "layer_fragment.glsl"
uniform sampler2D mask;

float streaks(vec2 cells, float speed, float length_) {
    vec2 g = uv * cells;
    vec2 cell = floor(g);
    vec2 f = fract(g);
    vec3 t = texelFetch(mask, ivec2(cell) & 255, 0).rgb;
    float head = 1.0 - fract(t.r + time * speed * (0.8 + 0.6 * t.b));
    float along = (f.y - head) / length_;
    float across = abs(f.x - t.g) * cells.x;
    return step(0.0, along) * step(along, 1.0) * (1.0 - along) * smoothstep(1.2, 0.0, across);
}

void main() {
    footprint();
    float rain = streaks(vec2(70.0, 5.0), 1.1, 0.5) * 0.55 + streaks(vec2(140.0, 9.0), 1.5, 0.45) * 0.35;
    vec4 drops = sample_at(image, uv + vec2(0.0, 0.002 * exp(-fract(time) * 6.0)), dx, dy);
    vec4 color = vec4(vec3(0.75, 0.82, 1.0), rain);
    color = mix(color, vec4(drops.rgb, 1.0), drops.a * 0.8);
    color.a = max(rain, drops.a * 0.8);
    if (color.a < 0.02) discard;
    out_color = color;
}
#endif
