// The test bloom layer: its picture, and the bloom picture into "out_bloom".
#ifdef vertex
in vec2 position;
in vec4 joint_weights;
in ivec4 joint_indices;
layout(std430) readonly buffer pose { mat4 joints[]; };
uniform mat4 object_to_clip;
out vec2 uv;
void main() {
    vec4 rest = vec4(position, 0.0, 1.0);
    vec4 posed = vec4(0.0);
    for (int k = 0; k < 4; ++k) posed += joint_weights[k] * (joints[joint_indices[k]] * rest);
    uv = position;
    gl_Position = object_to_clip * posed;
}
#endif

#ifdef fragment
in vec2 uv;
uniform sampler2D image;
uniform sampler2D bloomio;
uniform float time;
layout(location = 0) out vec4 out_color;
layout(location = 1) out vec4 out_bloom;
void main() {
    vec4 color = texture(image, uv);
    if (color.a < 0.01 || time < -1000.0) discard;
    out_color = color;
    out_bloom = texture(bloomio, uv);
}
#endif
