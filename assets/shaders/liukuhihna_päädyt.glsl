// The belt's end wheels: each wheel (joints 2 and 4, hanging off its hub)
// turns about its hub with the belt, shaded by the depth picture. The turn
// is done on the geometry, so the picture is read at plain coordinates.
// Drawn from both sides.

#ifdef vertex
in vec2 position;
in vec4 joint_weights;
in ivec4 joint_indices;
layout(std430) buffer pose { mat4 joints[]; };
uniform mat4 object_to_clip;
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
    mat4 skin = joint_weights.x * joints[joint_indices.x] + joint_weights.y * joints[joint_indices.y] +
                joint_weights.z * joints[joint_indices.z] + joint_weights.w * joints[joint_indices.w];
    gl_Position = object_to_clip * (skin * vec4(p, 0.0, 1.0));
    uv = position;
}
#endif

#ifdef fragment

// Trilinear sampling at the isotropic level of detail for the footprint
// (dx, dy) of a pixel in st: the anisotropic samplers the pictures are bound
// with cost many taps on software drivers.
vec4 sample_at(sampler2D s, vec2 st, vec2 dx, vec2 dy) {
    vec2 size = vec2(textureSize(s, 0));
    vec2 a = dx * size, b = dy * size;
    return textureLod(s, st, 0.5 * log2(max(max(dot(a, a), dot(b, b)), 1e-6)));
}
in vec2 uv;
uniform sampler2D image;
uniform sampler2D z_depth;
layout(location = 0) out vec4 out_color;

void main() {
    vec2 dx = dFdx(uv), dy = dFdy(uv);
    vec4 color = sample_at(image, uv, dx, dy);
    if (color.a < 0.02) discard;
    float z = sample_at(z_depth, uv, dx, dy).r;
    out_color = vec4(color.rgb * (0.6 + 0.5 * z), color.a);
}
#endif
