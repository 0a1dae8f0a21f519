// The pilot. The mask marks the visor glass (red), the suit's light
// stripes (green) and the chest display (blue). The display shows a loading
// bar filled to "load" while the demo loads (time 0), then a level meter
// that dances on the beat, its ceiling set by the same "load".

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
uniform float load;
layout(location = 0) out vec4 out_color;

float hash(vec2 p) { return fract(sin(dot(p, vec2(41.3, 289.1))) * 43758.5453); }

void main() {
    vec2 dx = dFdx(uv), dy = dFdy(uv);
    vec4 color = sample_at(image, uv, dx, dy);
    if (color.a < 0.02) discard;
    vec3 m = sample_at(mask, uv, dx, dy).rgb;
    float beat = exp(-fract(time) * 4.0) * step(0.001, time);

    // Visor: a highlight sweeping across every four beats and a few stars.
    float sweep = smoothstep(0.06, 0.0, abs(uv.x + uv.y * 0.6 - 0.55 - fract(time * 0.25) * 0.9));
    float star = step(0.985, hash(floor(uv * 90.0))) * (0.5 + 0.5 * sin(time * 6.0 + uv.x * 40.0));
    color.rgb += m.r * (vec3(0.55, 0.75, 1.0) * sweep * 0.6 + vec3(0.8) * star * 0.5);

    // Light stripes pulse on every beat.
    color.rgb = mix(color.rgb, vec3(0.25, 1.0, 0.85) * (1.2 + beat * 2.0), m.g * 0.7);

    // Display: local coordinates across the display rectangle.
    vec2 local = (uv - vec2(0.4297, 0.4297)) / vec2(0.1406, 0.0625);
    float lit;
    if (time <= 0.0) {
        float segment = step(0.2, fract(local.x * 12.0));
        lit = step(local.x, load) * segment;
    } else {
        float column = floor(local.x * 8.0);
        float level = load * (0.35 + 0.65 * abs(sin(time * 3.14159 * 0.5 + column * 1.7))) * (0.6 + 0.4 * beat);
        lit = step(local.y, level) * step(0.25, fract(local.x * 8.0));
    }
    vec3 panel = mix(vec3(0.02, 0.06, 0.05), vec3(0.3, 1.0, 0.5) * 1.4, lit);
    color.rgb = mix(color.rgb, panel, m.b);
    out_color = color;
}
#endif
