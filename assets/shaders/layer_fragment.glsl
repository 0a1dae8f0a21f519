// The start of a layer's fragment stage: its mesh coordinates, its own
// picture, the beat and the colour it writes.
#include "sample_at.glsl"
in vec2 uv;
uniform sampler2D image;
uniform float time;
layout(location = 0) out vec4 out_color;

// The footprint of this pixel in uv, for sample_at: set by footprint().
vec2 dx, dy;
void footprint() {
    dx = dFdx(uv);
    dy = dFdy(uv);
}

// The layer's picture at this pixel (the footprint is set first); pixels
// that are all but transparent are dropped.
vec4 layer_color() {
    footprint();
    vec4 color = sample_at(image, uv, dx, dy);
    if (color.a < 0.02) discard;
    return color;
}
