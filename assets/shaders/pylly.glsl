// The ship's tail: engine block, nozzle and fins. Lit by its normal map
// like the hull, with the planet reflected in it and a glow from the
// nozzle's throat that flickers and flares on every beat, strongest where
// the depth picture says the metal is deep inside the bell.

#ifdef vertex
#include "layer_vertex.glsl"
#endif

#ifdef fragment
#include "ship_metal.glsl"
uniform sampler2D normals;

void main() {
    vec4 color = layer_color();
    vec3 sun = normalize(vec3(-0.6 * cos(time * 0.08), 0.55, 0.55));
    vec3 lit = sunlit(color.rgb, surface_normal(normals), sun);
    lit += sample_at(background, vec2(uv.x * 0.3 - time * 0.004, 0.3 + uv.y * 0.4), dx * 0.3, dy * 0.3).rgb * 0.15;
    float flare = 0.7 + 0.2 * sin(time * 31.0) + 0.6 * exp(-fract(time) * 5.0);
    float throat = exp(-length((uv - vec2(0.335, 0.527)) * vec2(5.0, 1.7)) * 5.0);
    lit += vec3(1.0, 0.55, 0.2) * throat * flare * (1.5 - surface_depth());
    out_color = vec4(lit, color.a);
}
#endif
