// The launch pad at night: the tower's beacon blinks every two beats,
// lightning lights the sky at beats 8, 16 and 24, and the wet concrete
// shimmers with falling rain.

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

void main() {
    vec2 dx = dFdx(uv), dy = dFdy(uv);
    vec3 color = sample_at(image, uv, dx, dy).rgb;
    vec2 beacon = (uv - vec2(0.9375, 0.9826)) * vec2(1.78, 1.0);
    float blink = step(fract(time * 0.5), 0.2);
    color += vec3(1.0, 0.15, 0.1) * blink * exp(-dot(beacon, beacon) * 900.0) * 2.0;
    float flash = 0.0;
    for (int i = 1; i <= 3; ++i) {
        float since = time - 8.0 * float(i);
        flash += step(0.0, since) * exp(-max(since, 0.0) * 5.0) * (0.6 + 0.4 * step(fract(since * 8.0), 0.5));
    }
    color += vec3(0.55, 0.6, 0.9) * flash * smoothstep(0.3, 1.0, uv.y) * 0.8;
    color *= 1.0 + flash * 0.5;
    float wet = smoothstep(0.36, 0.3, uv.y);
    color *= 1.0 + wet * 0.12 * sin(uv.x * 310.0 + time * 5.0) * sin(uv.y * 520.0 - time * 9.0);
    out_color = vec4(color, 1.0);
}
#endif
