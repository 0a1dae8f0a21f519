// Only its two outputs matter: clearing it clears both camera images.
#ifdef vertex
in vec2 position;
void main() { gl_Position = vec4(position, 0.0, 1.0); }
#endif

#ifdef fragment
layout(location = 0) out vec4 out_color1;
layout(location = 1) out vec4 out_color2;
void main() {
    out_color1 = vec4(0.0);
    out_color2 = vec4(0.0);
}
#endif
