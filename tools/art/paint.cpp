// Shaded shape painting, glows, normal and depth pictures.
#include "paint.h"

#include <algorithm>
#include <cmath>

namespace {

// The vector (-0.55, 0.62, 0.56) has a length of about 1.0002, so the dot products below act as
// near cosines.
const V2 kLight2 = {-0.55f, 0.62f};  // towards the light, in the picture plane
constexpr float kLightZ = 0.56f;

// Callers must pass a different from b, since the division has no guard.
float smoothstep(float a, float b, float x) {
    const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Height of a round bevel of radius r at inner distance t (t >= 0).
float bevel_height(float t, float r) {
    // The profile is a quarter circle: height 0 at the edge, rising to r at depth r and flat
    // beyond it. For r = 12 and t = 6, u = 0.5 and the height is 12 * sqrt(0.75), about 10.4.
    if (r <= 0.0f) return 0.0f;
    const float u = std::min(t / r, 1.0f);
    return r * std::sqrt(std::max(0.0f, 1.0f - (1.0f - u) * (1.0f - u)));
}

}  // namespace

void paint(Canvas& canvas, const Shape& shape, const Material& m, HeightField* heights) {
    // Coverage stays above zero out to d = 0.5 beyond the shape, so the box grows to include that
    // fringe.
    const Box b = shape.bounds.grown(2.0f);
    const int x0 = std::max(0, static_cast<int>(std::floor(b.x0))), y0 = std::max(0, static_cast<int>(std::floor(b.y0)));
    const int x1 = std::min(canvas.width() - 1, static_cast<int>(std::ceil(b.x1)));
    const int y1 = std::min(canvas.height() - 1, static_cast<int>(std::ceil(b.y1)));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const V2 p = {static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
            const float d = shape(p);
            // d is negative inside. d = -0.5 gives full coverage, d = 0 gives 0.5, and d >= 0.5
            // gives none.
            const float coverage = std::clamp(0.5f - d, 0.0f, 1.0f);
            if (coverage <= 0.0f) continue;
            const float t = -d;
            // Slope of the bevel along the inward direction, from the distance gradient.
            const float e = 0.75f;
            // A central difference over 1.5 pixels. Distance grows outward, so g points away from
            // the shape.
            V2 g = {shape({p.x + e, p.y}) - shape({p.x - e, p.y}), shape({p.x, p.y + e}) - shape({p.x, p.y - e})};
            const float gl = length(g);
            g = gl > 1e-6f ? g * (1.0f / gl) : V2{0, 0};
            // The slope is the bevel's rise over one pixel of inward distance. It is steep at the
            // edge and zero once t exceeds bevel + 0.5, so the interior keeps a flat normal.
            const float slope = m.bevel > 0 ? (bevel_height(t + 0.5f, m.bevel) - bevel_height(t - 0.5f, m.bevel)) : 0;
            // Height rises inwards (against the gradient), so the normal tilts outwards.
            float nx = g.x * slope, ny = g.y * slope, nz = 1.0f;
            const float nl = std::sqrt(nx * nx + ny * ny + nz * nz);
            nx /= nl, ny /= nl, nz /= nl;
            const float lambert = std::max(0.0f, nx * kLight2.x + ny * kLight2.y + nz * kLightZ);

            Rgba color = m.pattern ? m.pattern(p) : m.base;
            const float lit = smoothstep(0.35f, 0.75f, lambert);
            // Unlit pixels move 55% toward m.shade and fully lit ones keep their colour. m.shading
            // then scales the whole effect, with 0 leaving the colour as it was.
            Rgba shaded = mix(mix(color, m.shade, 0.55f), color, lit);
            shaded = mix(color, shaded, m.shading);
            if (m.gloss > 0.0f) {
                // This is the half vector between the light and a viewer looking along z (light
                // plus (0, 0, 1)); hl normalizes it.
                const float hx = kLight2.x, hy = kLight2.y, hz = kLightZ + 1.0f;
                const float hl = std::sqrt(hx * hx + hy * hy + hz * hz);
                // The power of 24 narrows the highlight. The white keeps the pixel's own alpha.
                const float spec = std::pow(std::max(0.0f, (nx * hx + ny * hy + nz * hz) / hl), 24.0f) * m.gloss;
                shaded = mix(shaded, rgb(1, 1, 0.97f, shaded.a), std::min(spec, 1.0f));
            }
            if (m.hatching > 0.0f) {
                // The stripes run diagonally with a period of 2 pi / 0.9, about 7 pixels along x +
                // y. The factor (1 - lit) puts ink only on the shaded side.
                const float line = 0.5f + 0.5f * std::sin((p.x + p.y) * 0.9f);
                const float dark = (1.0f - lit) * smoothstep(0.55f, 0.9f, line) * m.hatching;
                shaded = mix(shaded, m.ink, dark * 0.6f);
            }
            if (m.grain > 0.0f) {
                const float n = fbm(p * (1.0f / m.grain_scale), 3, 7) - 0.5f;
                shaded = scaled(shaded, 1.0f + n * 2.0f * m.grain);
            }
            if (m.outline > 0.0f) {
                // Ink is full where t <= outline - 0.5 and fades over one pixel. For outline 4, t
                // = 3.5 gives 1 and t = 4.5 gives 0.
                const float ink = std::clamp(m.outline - t + 0.5f, 0.0f, 1.0f);
                shaded = mix(shaded, Rgba{m.ink.r, m.ink.g, m.ink.b, shaded.a}, ink);
            }
            canvas.blend(x, y, shaded, coverage * m.opacity);
            if (heights) {
                // The height rises with the bevel and is blended in by coverage, so edge pixels
                // only partly replace what lies beneath.
                const float h = m.height_base + bevel_height(std::max(t, 0.0f), m.bevel);
                float& z = heights->at(x, y);
                z = z + (h - z) * coverage;
            }
        }
}

void glow(Canvas& canvas, const Shape& shape, Rgba color, float radius) {
    const Box b = shape.bounds.grown(radius);
    const int x0 = std::max(0, static_cast<int>(b.x0)), y0 = std::max(0, static_cast<int>(b.y0));
    const int x1 = std::min(canvas.width() - 1, static_cast<int>(b.x1));
    const int y1 = std::min(canvas.height() - 1, static_cast<int>(b.y1));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const float d = shape({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f});
            // Inside the shape the glow is full. Outside, an exponential falloff is multiplied by
            // a linear taper that reaches 0 at radius; at d = radius / 2 that gives exp(-1.5) *
            // 0.5, about 0.11.
            const float k = d <= 0.0f ? 1.0f : std::exp(-3.0f * d / radius) * std::clamp(1.0f - d / radius, 0.0f, 1.0f);
            canvas.blend(x, y, color, k);
        }
}

Canvas normal_map(const HeightField& heights, const Canvas& coverage, float strength) {
    Canvas out(heights.w, heights.h);
    for (int y = 0; y < heights.h; ++y)
        for (int x = 0; x < heights.w; ++x) {
            // At the borders the neighbour index is clamped to the pixel itself, so the difference
            // there spans one step instead of two.
            const int xl = std::max(x - 1, 0), xr = std::min(x + 1, heights.w - 1);
            const int yd = std::max(y - 1, 0), yu = std::min(y + 1, heights.h - 1);
            const float dx = (heights.at(xr, y) - heights.at(xl, y)) * 0.5f * strength;
            const float dy = (heights.at(x, yu) - heights.at(x, yd)) * 0.5f * strength;
            const float l = std::sqrt(dx * dx + dy * dy + 1.0f);
            // The normal (-dx, -dy, 1) is normalized and mapped from -1..1 to 0..1, so flat ground
            // encodes as (0.5, 0.5, 1). Alpha comes from the coverage picture.
            out.at(x, y) = {(-dx / l) * 0.5f + 0.5f, (-dy / l) * 0.5f + 0.5f, (1.0f / l) * 0.5f + 0.5f,
                            coverage.at(x, y).a};
        }
    return out;
}

Canvas depth_map(const HeightField& heights, const Canvas& coverage, float near_height) {
    Canvas out(heights.w, heights.h);
    for (int y = 0; y < heights.h; ++y)
        for (int x = 0; x < heights.w; ++x) {
            // Heights at or below 0 give black and heights at or above near_height give white.
            const float v = std::clamp(heights.at(x, y) / near_height, 0.0f, 1.0f);
            out.at(x, y) = {v, v, v, coverage.at(x, y).a};
        }
    return out;
}

void carve(HeightField& heights, const Shape& shape, float depth) {
    const Box b = shape.bounds.grown(1.0f);
    const int x0 = std::max(0, static_cast<int>(b.x0)), y0 = std::max(0, static_cast<int>(b.y0));
    const int x1 = std::min(heights.w - 1, static_cast<int>(b.x1)), y1 = std::min(heights.h - 1, static_cast<int>(b.y1));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const float d = shape({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f});
            const float coverage = std::clamp(0.5f - d, 0.0f, 1.0f);
            // Only positive heights are lowered, so empty ground is left alone. A depth larger
            // than the height still takes a pixel below zero.
            if (coverage > 0.0f && heights.at(x, y) > 0.0f) heights.at(x, y) -= depth * coverage;
        }
}
