// Draws the particles as points, depth-tested against the layers. Exhaust
// burns white-yellow to orange to a grey smoke as it ages; sparks are
// cyan and gold and twinkle. With blending off, fading out is done by
// dropping a growing share of the fragments.

#ifdef vertex
in vec4 position;
uniform mat4 object_to_clip;
uniform float time;
out vec4 color;

void main() {
    if (position.w < 0.0) {
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
        gl_PointSize = 1.0;
        color = vec4(0.0);
        return;
    }
    float kind = floor(position.w / 1000.0);
    float age = time - (position.w - kind * 1000.0);
    if (kind < 0.5) {
        float k = clamp(age / 3.0, 0.0, 1.0);
        vec3 hot = mix(vec3(2.2, 1.9, 1.2), vec3(1.6, 0.55, 0.12), smoothstep(0.0, 0.25, k));
        color = vec4(mix(hot, vec3(0.35, 0.33, 0.38), smoothstep(0.3, 0.7, k)), 1.0 - k);
        gl_PointSize = mix(2.5, 1.5, k);
    } else {
        float k = clamp(age / 4.0, 0.0, 1.0);
        float twinkle = 0.6 + 0.4 * sin(time * 20.0 + position.x * 300.0);
        vec3 tint = mix(vec3(0.4, 1.6, 1.8), vec3(2.0, 1.5, 0.5), step(0.5, fract(position.y * 97.0)));
        color = vec4(tint * twinkle, 1.0 - k * k);
        gl_PointSize = 2.0;
    }
    gl_Position = object_to_clip * vec4(position.xyz, 1.0);
}
#endif

#ifdef fragment
in vec4 color;
layout(location = 0) out vec4 out_color;

void main() {
    float dither = fract(sin(dot(gl_FragCoord.xy, vec2(12.9898, 78.233))) * 43758.5453);
    if (color.a <= dither) discard;
    out_color = vec4(color.rgb, 1.0);
}
#endif
