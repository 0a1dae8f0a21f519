// The ship's hull. The normal map lights it from a sun that circles
// slowly; the planet picture ("background") is reflected in the metal,
// strongest at grazing angles; the depth picture gives a rim light at the edges
// and carries a scan of light that runs along the hull every eight beats.

#ifdef vertex
#include "layer_vertex.glsl"
#endif

#ifdef fragment
#include "ship_metal.glsl"
uniform sampler2D normdd;

void main() {
    vec4 color = layer_color();
    vec3 n = surface_normal(normdd);
    float z = surface_depth();
    float a = time * 0.08;
    vec3 sun = normalize(vec3(-0.6 * cos(a), 0.55 + 0.2 * sin(a), 0.55));
    float specular = pow(max(dot(reflect(-sun, n), vec3(0.0, 0.0, 1.0)), 0.0), 28.0);
    vec3 lit = sunlit(color.rgb, n, sun) + vec3(1.0, 0.96, 0.9) * specular * 0.6;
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
