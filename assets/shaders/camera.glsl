// Where a layer's point lands on the screen: skinned, then through the
// layer's transform and the camera ("object_to_clip").
#include "skin.glsl"
uniform mat4 object_to_clip;

vec4 layer_position(vec2 p) { return object_to_clip * (skin_matrix() * vec4(p, 0.0, 1.0)); }
