// The conveyor belt: its picture scrolls to the right at the speed the
// plants ride it (0.00875 of its length a beat), shaded by its depth
// picture and lit by a glint that runs along it.

#ifdef vertex
#include "layer_vertex.glsl"
#endif

#ifdef fragment
#include "layer_fragment.glsl"
uniform sampler2D z_depth;

void main() {
    footprint();
    vec2 st = vec2(uv.x - time * 0.00875, uv.y);
    // Both reads at plain coordinates, then a choice: a per-pixel choice of
    // coordinates forces the software rasteriser onto its slow path.
    vec4 moving = sample_at(image, st, dx, dy);
    vec4 still = sample_at(image, uv, dx, dy);
    vec4 color = uv.y > 0.5 ? moving : still;
    if (color.a < 0.02) discard;
    float z = sample_at(z_depth, uv, dx, dy).r;
    float glint = pow(max(0.0, sin((st.x * 32.0) * 6.2832)), 16.0) * step(0.5, uv.y);
    out_color = vec4(color.rgb * (0.55 + 0.6 * z) + vec3(0.2) * glint * z, color.a);
}
#endif
