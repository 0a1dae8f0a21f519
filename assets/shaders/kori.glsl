// The cabin wall. Its three round windows (keyed out) look onto three
// views that scroll past: a nebula, the planet's surface, a moon. The lamp
// pulses with the beat, and in the party (beats 176 to 240) coloured
// spots sweep the wall.

#ifdef vertex
#include "layer_vertex.glsl"
#endif

#ifdef fragment
#include "layer_fragment.glsl"
uniform sampler2D akkuna1;
uniform sampler2D akkuna2;
uniform sampler2D akkuna3;

// Window coordinates: the picture's pixels around centre, 76 to the rim,
// mapped to 0.45 of a view across, held inside one view (far-flung
// coordinates read slowly on software GL).
const vec2 kViewScale = vec2(1024.0, 576.0) * (0.45 / 76.0);
vec2 view_uv(vec2 centre) { return clamp((uv - centre) * kViewScale + 0.5, 0.0, 1.0); }

// A view seen through the window at centre: vignetted, with a glint on the glass.
vec3 through_glass(vec3 view, vec2 centre) {
    vec2 local = (uv - centre) * vec2(1024.0, 576.0) / 76.0;
    view *= 1.0 - 0.5 * smoothstep(0.6, 1.0, length(local));
    view += vec3(0.6, 0.8, 1.0) * smoothstep(0.1, 0.0, abs(local.x + local.y * 0.7 + 0.5)) * 0.15;
    return view;
}

void main() {
    footprint();
    vec4 wall = sample_at(image, uv, dx, dy);
    // All three views read at plain coordinates, then the one this window
    // shows is chosen: choosing coordinates per pixel is slow on software GL.
    vec3 view1 = sample_at(akkuna1, view_uv(vec2(0.2266, 0.6458)) + vec2(fract(time * 0.06), 0.0), dx * kViewScale, dy * kViewScale).rgb;
    vec3 view2 = sample_at(akkuna2, view_uv(vec2(0.5, 0.6597)) * 0.7 + vec2(fract(time * 0.03), fract(time * 0.01)), dx * kViewScale * 0.7,
                           dy * kViewScale * 0.7).rgb;
    vec3 view3 = sample_at(akkuna3, view_uv(vec2(0.7734, 0.6458)) + vec2(fract(time * 0.01), 0.0), dx * kViewScale, dy * kViewScale).rgb;
    vec3 color;
    if (wall.a < 0.5) {
        if (uv.x < 0.37) color = through_glass(view1, vec2(0.2266, 0.6458));
        else if (uv.x < 0.63) color = through_glass(view2, vec2(0.5, 0.6597));
        else color = through_glass(view3, vec2(0.7734, 0.6458));
    } else {
        color = wall.rgb;
        vec2 lamp = (uv - vec2(0.5, 0.78)) * vec2(1.78, 1.0);
        float beat = exp(-fract(time) * 3.0);
        color *= 1.0 + (0.25 + 0.35 * beat) * exp(-dot(lamp, lamp) * 9.0);
        float party = step(176.0, time) * step(time, 240.0);
        for (int i = 0; i < 3; ++i) {
            float fi = float(i);
            vec2 spot = vec2(0.5 + 0.4 * sin(time * 0.7 + fi * 2.1), 0.55 + 0.25 * cos(time * 0.9 + fi * 1.3));
            vec2 d = (uv - spot) * vec2(1.78, 1.0);
            vec3 tint = vec3(0.5 + 0.5 * cos(fi * 2.1 + vec3(0.0, 2.1, 4.2)));
            color += party * tint * color * 1.5 * exp(-dot(d, d) * 40.0);
        }
    }
    out_color = vec4(color, 1.0);
}
#endif
