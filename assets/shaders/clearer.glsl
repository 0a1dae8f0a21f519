// Clears both camera images at once through its two outputs; never drawn.

#ifdef vertex
void main() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }
#endif

#ifdef fragment
layout(location = 0) out vec4 out_color1;
layout(location = 1) out vec4 out_color2;
void main() {
    out_color1 = vec4(0.01, 0.01, 0.01, 0.0);
    out_color2 = vec4(0.01, 0.01, 0.01, 0.0);
}
#endif
