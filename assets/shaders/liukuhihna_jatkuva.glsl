// The conveyor belt: its picture scrolls to the right at the speed the
// plants ride it (0.00875 of its length a beat), shaded by its depth
// picture and lit by a glint that runs along it.

#ifdef vertex
in vec2 position;
in vec4 joint_weights;
in ivec4 joint_indices;
layout(std430) buffer pose { mat4 joints[]; };
uniform mat4 object_to_clip;
out vec2 uv;
void main() {
    mat4 skin = joint_weights.x * joints[joint_indices.x] + joint_weights.y * joints[joint_indices.y] +
                joint_weights.z * joints[joint_indices.z] + joint_weights.w * joints[joint_indices.w];
    gl_Position = object_to_clip * (skin * vec4(position, 0.0, 1.0));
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
uniform float time;
layout(location = 0) out vec4 out_color;

void main() {
    vec2 dx = dFdx(uv), dy = dFdy(uv);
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
