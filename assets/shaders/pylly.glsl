// The ship's tail: engine block, nozzle and fins. Lit by its normal map
// like the hull, with the planet reflected in it and a glow from the
// nozzle's throat that flickers and flares on every beat, strongest where
// the depth picture says the metal is deep inside the bell.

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
uniform sampler2D normals;
uniform sampler2D background;
uniform sampler2D z_depth;
uniform float time;
layout(location = 0) out vec4 out_color;

void main() {
    vec2 dx = dFdx(uv), dy = dFdy(uv);
    vec4 color = sample_at(image, uv, dx, dy);
    if (color.a < 0.02) discard;
    vec3 n = normalize(sample_at(normals, uv, dx, dy).xyz * 2.0 - 1.0);
    float z = sample_at(z_depth, uv, dx, dy).r;
    vec3 sun = normalize(vec3(-0.6 * cos(time * 0.08), 0.55, 0.55));
    float diffuse = max(dot(n, sun), 0.0);
    vec3 lit = color.rgb * (0.55 + 0.7 * diffuse);
    lit += sample_at(background, vec2(uv.x * 0.3 - time * 0.004, 0.3 + uv.y * 0.4), dx * 0.3, dy * 0.3).rgb * 0.15;
    float flare = 0.7 + 0.2 * sin(time * 31.0) + 0.6 * exp(-fract(time) * 5.0);
    float throat = exp(-length((uv - vec2(0.335, 0.527)) * vec2(5.0, 1.7)) * 5.0);
    lit += vec3(1.0, 0.55, 0.2) * throat * flare * (1.5 - z);
    out_color = vec4(lit, color.a);
}
#endif
