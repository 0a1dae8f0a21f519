// The planet from orbit. Where the planet picture is keyed out, deep space
// shows: the "avaruus" picture drifting slowly with twinkling stars. A
// haze glows above the limb and the oceans catch a glint that moves.

#ifdef vertex
#include "layer_vertex.glsl"
#endif

#ifdef fragment
#include "layer_fragment.glsl"
uniform sampler2D avaruus;

void main() {
    footprint();
    vec4 planet = sample_at(image, uv, dx, dy);
    vec2 pixel = uv * vec2(1024.0, 576.0);
    float above = length(pixel - vec2(380.0, -1500.0)) - 1780.0;
    vec2 sky_uv = vec2(uv.x * 1.0 + time * 0.0015, uv.y * 0.5625 + 0.2);
    vec3 sky = sample_at(avaruus, sky_uv, dx * vec2(1.0, 0.5625), dy * vec2(1.0, 0.5625)).rgb;
    float twinkle = 0.75 + 0.25 * sin(time * 4.0 + dot(floor(sky_uv * 300.0), vec2(12.9, 78.2)));
    sky *= mix(1.0, twinkle, smoothstep(0.3, 0.8, max(sky.r, max(sky.g, sky.b))));
    sky += vec3(0.25, 0.55, 1.0) * exp(-max(above, 0.0) / 26.0) * 0.9;
    vec3 ground = planet.rgb;
    float ocean = smoothstep(0.05, 0.0, ground.g - ground.b);
    ground += vec3(1.0, 0.9, 0.7) * ocean * 0.25 * pow(max(0.0, sin(pixel.x * 0.01 - time * 0.3) * sin(pixel.y * 0.03)), 8.0);
    out_color = vec4(mix(sky, ground, step(0.5, planet.a)), 1.0);
}
#endif
