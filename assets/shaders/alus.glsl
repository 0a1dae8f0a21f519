// The ship's hull. The normal map lights it from a sun that circles
// slowly; the planet picture ("background") is reflected in the metal,
// strongest at grazing angles; the depth picture gives a rim light at the edges
// and carries a scan of light that runs along the hull every eight beats.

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
uniform sampler2D normdd;
uniform sampler2D background;
uniform sampler2D z_depth;
uniform float time;
layout(location = 0) out vec4 out_color;

void main() {
    vec2 dx = dFdx(uv), dy = dFdy(uv);
    vec4 color = sample_at(image, uv, dx, dy);
    if (color.a < 0.02) discard;
    vec3 n = normalize(sample_at(normdd, uv, dx, dy).xyz * 2.0 - 1.0);
    float z = sample_at(z_depth, uv, dx, dy).r;
    float a = time * 0.08;
    vec3 sun = normalize(vec3(-0.6 * cos(a), 0.55 + 0.2 * sin(a), 0.55));
    float diffuse = max(dot(n, sun), 0.0);
    float specular = pow(max(dot(reflect(-sun, n), vec3(0.0, 0.0, 1.0)), 0.0), 28.0);
    vec3 lit = color.rgb * (0.55 + 0.7 * diffuse) + vec3(1.0, 0.96, 0.9) * specular * 0.6;
    // Plain coordinates: bending them by the normals would send the software
    // rasteriser to its slow, scattered path.
    vec2 mirror = vec2(uv.x * 0.5 + time * 0.004, 0.3 + uv.y * 0.4);
    vec3 sky = sample_at(background, mirror, dx * 0.5, dy * 0.5).rgb;
    float fresnel = pow(1.0 - max(n.z, 0.0), 2.0);
    lit += sky * (0.12 + 0.5 * fresnel);
    lit += vec3(0.35, 0.6, 1.0) * pow(1.0 - z, 3.0) * 0.35;
    float scan = exp(-pow((uv.x - (fract(time * 0.125) * 1.6 - 0.3)) * 9.0, 2.0));
    lit += vec3(0.5, 0.9, 1.0) * scan * z * 0.35;
    out_color = vec4(lit, color.a);
}
#endif
