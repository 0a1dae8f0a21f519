// A skinned, textured test layer.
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
uniform float time;
out vec4 out_color;
void main() {
    vec4 color = texture(image, uv);
    if (color.a < 0.01 || time < -1000.0) discard;
    out_color = color;
}
#endif
