// The test basket: its picture with the three windows added in thirds.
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
uniform sampler2D akkuna1;
uniform sampler2D akkuna2;
uniform sampler2D akkuna3;
uniform float time;
out vec4 out_color;
void main() {
    vec4 color = texture(image, uv);
    vec4 window = uv.x < 0.33 ? texture(akkuna1, uv) : (uv.x < 0.66 ? texture(akkuna2, uv) : texture(akkuna3, uv));
    color.rgb = mix(color.rgb, window.rgb, 0.5 * window.a);
    if (color.a < 0.01 || time < -1000.0) discard;
    out_color = color;
}
#endif
