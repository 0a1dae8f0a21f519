// The belt's end wheels: each wheel (joints 2 and 4, hanging off its hub)
// turns about its hub with the belt, shaded by the depth picture. The turn
// is done on the geometry, so the picture is read at plain coordinates.
// Drawn from both sides.

#ifdef vertex
#include "camera.glsl"
uniform float time;
out vec2 uv;
void main() {
    vec2 p = position;
    if (joint_indices.x == 2 || joint_indices.x == 4) {
        // About the hub, in picture pixels (the picture is 1024 x 128).
        vec2 hub = joint_indices.x == 2 ? vec2(64.0, 64.0) : vec2(960.0, 64.0);
        vec2 d = position * vec2(1024.0, 128.0) - hub;
        float a = -time * 0.6;
        p = (hub + vec2(cos(a) * d.x - sin(a) * d.y, sin(a) * d.x + cos(a) * d.y)) / vec2(1024.0, 128.0);
    }
    gl_Position = layer_position(p);
    uv = position;
}
#endif

#ifdef fragment
#include "layer_fragment.glsl"
uniform sampler2D z_depth;

void main() {
    vec4 color = layer_color();
    float z = sample_at(z_depth, uv, dx, dy).r;
    out_color = vec4(color.rgb * (0.6 + 0.5 * z), color.a);
}
#endif
