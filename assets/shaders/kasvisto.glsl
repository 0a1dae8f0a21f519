// The potted plants. Leaves take an iridescent sheen from the silk shell
// pattern ("kotilo"), drifting with time; the shell flower on the right
// swirls with it; every plant brightens a little on the beat.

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
uniform sampler2D kotilo;
uniform float time;
layout(location = 0) out vec4 out_color;

void main() {
    vec2 dx = dFdx(uv), dy = dFdy(uv);
    vec4 color = sample_at(image, uv, dx, dy);
    if (color.a < 0.02) discard;
    vec3 silk = sample_at(kotilo, uv * vec2(8.0, 2.0) + vec2(time * 0.03, time * 0.01), dx * vec2(8.0, 2.0), dy * vec2(8.0, 2.0)).rgb;
    float leaf = smoothstep(0.02, 0.12, color.g - max(color.r, color.b));
    vec3 sheen = color.rgb * (0.7 + 0.8 * silk);
    color.rgb = mix(color.rgb, sheen, leaf * 0.6);
    float shell = smoothstep(0.2, 0.1, length((uv - vec2(0.9023, 0.797)) * vec2(4.0, 1.0)));
    vec2 swirl = (uv - vec2(0.9023, 0.797)) * vec2(12.0, 3.0);
    float a = time * 0.5;
    swirl = vec2(cos(a) * swirl.x - sin(a) * swirl.y, sin(a) * swirl.x + cos(a) * swirl.y);
    color.rgb = mix(color.rgb, color.rgb * sample_at(kotilo, swirl * 0.5, dx * 6.0, dy * 6.0).rgb * 1.4, shell * 0.7);
    color.rgb *= 1.0 + 0.15 * exp(-fract(time) * 4.0);
    out_color = color;
}
#endif
