// The caretaker. The bloom map marks what glows (the lantern, the cap
// badge, the keys, a glint on the glasses): it flickers like a flame, swells
// on each beat and is written to the bloom image as well as the picture.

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
uniform sampler2D bloomio;
uniform float time;
layout(location = 0) out vec4 out_color;
layout(location = 1) out vec4 out_bloom;

void main() {
    vec2 dx = dFdx(uv), dy = dFdy(uv);
    vec4 color = sample_at(image, uv, dx, dy);
    if (color.a < 0.02) discard;
    vec3 glow = sample_at(bloomio, uv, dx, dy).rgb;
    float flicker = 0.85 + 0.1 * sin(time * 23.0) * sin(time * 7.3) + 0.4 * exp(-fract(time) * 3.0);
    color.rgb += glow * 0.35 * flicker;
    out_color = color;
    out_bloom = vec4(glow * flicker * 1.6, color.a);
}
#endif
