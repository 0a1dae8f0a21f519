// The final pass: shows "screen" on the window pixel for pixel, graded by
// "lift", "gain" and "gamma" (neutral: 0, 1, 1) with the mipmapped "bloom"
// image added on top (less the clear colour's floor). "time" drives a faint
// film grain and a vignette; both fade in over the first beat, so a still
// picture at time 0 stays exact.

#ifdef vertex
in vec2 position;
void main() {
    gl_Position = vec4(position, 0.0, 1.0);
}
#endif

#ifdef fragment
uniform sampler2D image;
uniform sampler2D bloom;
uniform vec3 lift = vec3(0.0);
uniform vec3 gain = vec3(1.0);
uniform vec3 gamma = vec3(1.0);
uniform float time;
out vec4 out_color;

vec3 bloom_at(vec2 uv) {
    vec3 sum = vec3(0.0);
    sum += max(textureLod(bloom, uv, 1.0).rgb - 0.01, 0.0) * 0.30;
    sum += max(textureLod(bloom, uv, 3.0).rgb - 0.01, 0.0) * 0.35;
    sum += max(textureLod(bloom, uv, 5.0).rgb - 0.01, 0.0) * 0.45;
    return sum;
}

void main() {
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    vec2 uv = (vec2(pixel) + 0.5) / vec2(textureSize(image, 0));
    vec3 color = texelFetch(image, pixel, 0).rgb + bloom_at(uv);
    color = color * gain + lift * (vec3(1.0) - color);
    color = pow(max(color, vec3(0.0)), 1.0 / max(gamma, vec3(0.01)));
    float fade_in = clamp(time, 0.0, 1.0);
    vec2 centred = uv - 0.5;
    color *= mix(1.0, 1.0 - 0.45 * dot(centred, centred) * 2.0, fade_in);
    float grain = fract(sin(dot(vec2(pixel) + fract(time * 7.31) * 97.0, vec2(12.9898, 78.233))) * 43758.5453);
    color += (grain - 0.5) * 0.006 * fade_in;
    out_color = vec4(color, 1.0);
}
#endif
