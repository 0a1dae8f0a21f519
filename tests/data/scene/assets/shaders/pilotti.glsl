// The test pilot: its picture, dimmed by the mask, with a bar as long as "load".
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
uniform sampler2D mask;
uniform float load;
uniform float time;
out vec4 out_color;
void main() {
    vec4 color = texture(image, uv) * texture(mask, uv).r;
    if (uv.y < 0.1 && uv.x < load) color = vec4(1.0);
    if (color.a < 0.01 || time < -1000.0) discard;
    out_color = color;
}
#endif
