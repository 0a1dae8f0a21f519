// Each instance draws a quarter-width column, offset by its instance index.
#ifdef vertex
in vec2 position;
void main() {
    vec2 unit = position * 0.5 + 0.5;
    float x = (unit.x + float(gl_InstanceID)) * 0.25;
    gl_Position = vec4(x * 2.0 - 1.0, position.y, 0.0, 1.0);
}
#endif

#ifdef fragment
out vec4 out_color;
void main() { out_color = vec4(1.0); }
#endif
