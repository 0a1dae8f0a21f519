// Shows the image "screen" on the window, pixel for pixel.

#ifdef vertex
in vec2 position;
void main() {
    gl_Position = vec4(position, 0.0, 1.0);
}
#endif

#ifdef fragment
uniform sampler2D image;
out vec4 out_color;
void main() {
    out_color = texelFetch(image, ivec2(gl_FragCoord.xy), 0);
}
#endif
