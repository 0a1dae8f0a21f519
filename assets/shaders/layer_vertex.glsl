// The vertex stage of a layer that moves only with its skeleton: the
// picture is read at the vertex's own mesh coordinates.
#include "camera.glsl"
out vec2 uv;
void main() {
    gl_Position = layer_position(position);
    uv = position;
}
