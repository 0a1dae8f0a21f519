// Test particles: white points where emitted.
#ifdef vertex
in vec4 position;
uniform mat4 object_to_clip;
uniform float time;
out float alive;
void main() {
    alive = position.w < 0.0 ? 0.0 : 1.0;
    gl_PointSize = 1.0 + 0.0 * time;
    gl_Position = object_to_clip * vec4(position.xyz, 1.0);
    if (position.w < 0.0 || time < -1000.0) gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
}
#endif

#ifdef fragment
in float alive;
out vec4 out_color;
void main() {
    if (alive < 0.5) discard;
    out_color = vec4(1.0);
}
#endif
