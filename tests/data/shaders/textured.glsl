// Shows a texture over the whole target, sampled at pixel centres.
#ifdef vertex
in vec2 position;
out vec2 uv;
void main() {
    uv = position * 0.5 + 0.5;
    gl_Position = vec4(position, 0.0, 1.0);
}
#endif

#ifdef fragment
in vec2 uv;
uniform sampler2D picture;
out vec4 out_color;
void main() { out_color = texture(picture, uv); }
#endif
