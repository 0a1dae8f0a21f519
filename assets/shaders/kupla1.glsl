// Pixel-art bubbles, read with nearest filtering. Each bubble (two joints
// per bubble after the root: base, then the bubble) rises on its own
// speed and phase and wobbles sideways; it fades in at the bottom and out
// at the top of its climb. Poses swell or pop them about their hubs.

#ifdef vertex
#include "camera.glsl"
uniform float time;
out vec2 uv;
out float fade;
void main() {
    vec4 p = skin_matrix() * vec4(position, 0.0, 1.0);
    float i = float(joint_indices.x / 2);
    float climb = fract(time * (0.035 + 0.012 * fract(i * 0.618)) + fract(i * 0.377));
    p.y += climb * 1.4 - 0.7;
    p.x += 0.025 * sin(time * 1.7 + i * 2.3);
    fade = smoothstep(0.0, 0.15, climb) * smoothstep(1.0, 0.8, climb);
    gl_Position = object_to_clip * p;
    uv = position;
}
#endif

#ifdef fragment
in vec2 uv;
in float fade;
uniform sampler2D image;
layout(location = 0) out vec4 out_color;

void main() {
    vec4 color = texture(image, uv);
    color.a *= fade;
    if (color.a < 0.02) discard;
    out_color = color;
}
#endif
