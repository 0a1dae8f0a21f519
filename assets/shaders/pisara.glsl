// Rain. The time map gives each rain cell a phase (red), a place across
// the cell (green) and a speed (blue); a streak falls through each cell,
// in two sizes for depth. Over it, the drops on the glass from the
// picture, which shiver on the beat.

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
uniform sampler2D mask;
uniform float time;
layout(location = 0) out vec4 out_color;

float streaks(vec2 cells, float speed, float length_) {
    vec2 g = uv * cells;
    vec2 cell = floor(g);
    vec2 f = fract(g);
    vec3 t = texelFetch(mask, ivec2(cell) & 255, 0).rgb;
    float head = 1.0 - fract(t.r + time * speed * (0.8 + 0.6 * t.b));
    float along = (f.y - head) / length_;
    float across = abs(f.x - t.g) * cells.x;
    return step(0.0, along) * step(along, 1.0) * (1.0 - along) * smoothstep(1.2, 0.0, across);
}

void main() {
    vec2 dx = dFdx(uv), dy = dFdy(uv);
    float rain = streaks(vec2(70.0, 5.0), 1.1, 0.5) * 0.55 + streaks(vec2(140.0, 9.0), 1.5, 0.45) * 0.35;
    vec4 drops = sample_at(image, uv + vec2(0.0, 0.002 * exp(-fract(time) * 6.0)), dx, dy);
    vec4 color = vec4(vec3(0.75, 0.82, 1.0), rain);
    color = mix(color, vec4(drops.rgb, 1.0), drops.a * 0.8);
    color.a = max(rain, drops.a * 0.8);
    if (color.a < 0.02) discard;
    out_color = color;
}
#endif
