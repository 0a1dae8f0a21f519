// Fills its output with the uniform colour; draws the unit square.
#ifdef vertex
in vec2 position;
void main() { gl_Position = vec4(position, 0.0, 1.0); }
#endif

#ifdef fragment
uniform vec3 color;
out vec4 out_color;
void main() { out_color = vec4(color, 1.0); }
#endif
