// Writes two colours to two outputs; "depth" is only ever a depth target.
#ifdef vertex
in vec2 position;
void main() { gl_Position = vec4(position, 0.5, 1.0); }
#endif

#ifdef fragment
layout(location = 0) out vec4 first;
layout(location = 1) out vec4 second;
void main() {
    first = vec4(1.0, 0.0, 0.0, 1.0);
    second = vec4(0.0, 0.0, 1.0, 1.0);
}
#endif
