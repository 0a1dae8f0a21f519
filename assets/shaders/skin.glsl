// Skinning for the layer vertex stages: every vertex follows up to four
// joints of the layer's pose buffer, weighted.
in vec2 position;
in vec4 joint_weights;
in ivec4 joint_indices;
layout(std430) readonly buffer pose { mat4 joints[]; };

mat4 skin_matrix() {
    return joint_weights.x * joints[joint_indices.x] + joint_weights.y * joints[joint_indices.y] +
           joint_weights.z * joints[joint_indices.z] + joint_weights.w * joints[joint_indices.w];
}
