// The title. A sheen sweeps across the chrome letters every eight beats;
// the letters and the sheen are written to the bloom image, so the title
// glows.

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
uniform float time;
layout(location = 0) out vec4 out_color;
layout(location = 1) out vec4 out_bloom;

void main() {
    vec2 dx = dFdx(uv), dy = dFdy(uv);
    vec4 color = sample_at(image, uv, dx, dy);
    if (color.a < 0.02) discard;
    float sweep = exp(-pow((uv.x - uv.y * 0.2 - (fract(time * 0.125) * 1.6 - 0.3)) * 7.0, 2.0));
    color.rgb += vec3(1.0, 0.95, 0.8) * sweep * 0.7;
    out_color = color;
    float beat = exp(-fract(time) * 3.0);
    out_bloom = vec4(color.rgb * (0.25 + 0.2 * beat) + vec3(0.9, 0.7, 1.0) * sweep * 0.8, color.a);
}
#endif
