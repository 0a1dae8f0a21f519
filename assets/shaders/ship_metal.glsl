// The ship's metal, shared by the hull ("alus") and the tail ("pylly"): a
// normal picture, a depth picture (1 at the surface, 0 deep inside) and the
// planet ("background") the metal reflects.
#include "layer_fragment.glsl"
uniform sampler2D background;
uniform sampler2D z_depth;

vec3 surface_normal(sampler2D normal_map) { return normalize(sample_at(normal_map, uv, dx, dy).xyz * 2.0 - 1.0); }
float surface_depth() { return sample_at(z_depth, uv, dx, dy).r; }
// The metal's own colour lit by a sun shining from the direction sun.
vec3 sunlit(vec3 albedo, vec3 n, vec3 sun) { return albedo * (0.55 + 0.7 * max(dot(n, sun), 0.0)); }
