// Draws the dialog's robot with signed distances: every shape is a distance
// function in pixels, painted back to front with one pixel of soft edge, so
// the outlines stay smooth without any supersampling.
#include "app/dialog_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// A colour as floats; values outside 0 to 1 are clamped only when turned into bytes.
struct Colour {
    float r, g, b;
};

// Linear blend: t 0 gives a, t 1 gives b, 0.5 the midpoint.
Colour mix(Colour a, Colour b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

float clamp01(float value) { return std::clamp(value, 0.0f, 1.0f); }

// Negative inside, zero on the rim, positive outside, in pixels.
float circle(float x, float y, float cx, float cy, float radius) { return std::hypot(x - cx, y - cy) - radius; }

float ellipse(float x, float y, float cx, float cy, float rx, float ry) {
    // Scaled circle distance: exact enough at these sizes for a soft shadow.
    return (std::hypot((x - cx) / rx, (y - cy) / ry) - 1.0f) * std::min(rx, ry);
}

// q is how far the point lies beyond the box shrunk by radius. Example, half sizes 10 by 10,
// radius 2, point 12 right of centre: qx 4, qy -8, outside 4, inner term 0, result 2, so 2 px
// outside the rounded edge.
float rounded_box(float x, float y, float cx, float cy, float half_w, float half_h, float radius) {
    const float qx = std::abs(x - cx) - half_w + radius;
    const float qy = std::abs(y - cy) - half_h + radius;
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

// Projects the point onto segment a-b, clamps the projection to the ends, and measures from that
// nearest point.
float capsule(float x, float y, float ax, float ay, float bx, float by, float radius) {
    const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    const float t = clamp01((px * dx + py * dy) / (dx * dx + dy * dy));
    return std::hypot(px - dx * t, py - dy * t) - radius;
}

class Canvas {
public:
    // One Colour per pixel, all zero (black) to begin with; draw_sky covers every one.
    Canvas() : pixels_(static_cast<std::size_t>(kDialogPictureWidth * kDialogPictureHeight)) {}

    // Blends colour(x, y) over every pixel that distance(x, y) covers, with
    // the given opacity; pixel centres sit at half-integers.
    template <typename Distance, typename Shade>
    void paint(Distance distance, Shade colour, float opacity = 1.0f) {
        for (int y = 0; y < kDialogPictureHeight; ++y)
            for (int x = 0; x < kDialogPictureWidth; ++x) {
                const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
                // Coverage runs from full at half a pixel inside the edge to none at half a pixel
                // outside, which gives the one-pixel soft edge; a distance of 0 gives half.
                const float coverage = clamp01(0.5f - distance(fx, fy)) * opacity;
                // Pixels the shape misses are left alone, which also keeps a zero opacity from
                // touching anything.
                if (coverage <= 0.0f) continue;
                Colour& pixel = pixels_[static_cast<std::size_t>(y * kDialogPictureWidth + x)];
                pixel = mix(pixel, colour(fx, fy), coverage);
            }
    }

    // A shape with a dark outline of the given width around it.
    template <typename Distance, typename Shade>
    void paint_outlined(Distance distance, Shade colour, float outline = 2.0f) {
        // The outline is the shape grown by outline pixels, filled with ink; the shape painted
        // over it leaves a ring of that width.
        paint([&](float x, float y) { return distance(x, y) - outline; }, [](float, float) { return kInk; });
        paint(distance, colour);
    }

    // Row-major from the top, four bytes a pixel, alpha always opaque.
    std::vector<std::uint8_t> rgba() const {
        std::vector<std::uint8_t> bytes;
        bytes.reserve(pixels_.size() * 4);
        // Rounds to the nearest byte: 0.5 becomes 128.
        auto byte = [](float value) { return static_cast<std::uint8_t>(std::lround(clamp01(value) * 255.0f)); };
        for (const Colour& pixel : pixels_) {
            bytes.push_back(byte(pixel.r));
            bytes.push_back(byte(pixel.g));
            bytes.push_back(byte(pixel.b));
            bytes.push_back(255);
        }
        return bytes;
    }

    static constexpr Colour kInk{0.09f, 0.08f, 0.13f};

private:
    std::vector<Colour> pixels_;
};

// A flat colour.
auto flat(Colour colour) {
    return [colour](float, float) { return colour; };
}

// Brushed metal lit from above: light at top, darker at bottom.
auto metal(float top, float bottom) {
    // Light at y top, dark at y bottom, held at those colours beyond the span.
    return [top, bottom](float, float y) {
        const float t = clamp01((y - top) / (bottom - top));
        return mix(Colour{0.84f, 0.88f, 0.93f}, Colour{0.50f, 0.56f, 0.67f}, t);
    };
}

void draw_sky(Canvas& canvas) {
    // A distance of -1 everywhere covers every pixel, so the sky replaces the whole canvas,
    // reaching its lower colour at y 250.
    canvas.paint([](float, float) { return -1.0f; },
                 [](float, float y) {
                     return mix(Colour{0.05f, 0.06f, 0.15f}, Colour{0.27f, 0.15f, 0.36f}, clamp01(y / 250.0f));
                 });
    // Stars from a fixed linear congruential sequence: the same sky every time.
    std::uint32_t state = 20240601u;
    // Each call takes the top 24 bits of the state as a fraction in 0 to 1.
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    };
    // Each star takes four draws in a fixed order, so changing the count or the order of draws
    // moves every star after it.
    for (int i = 0; i < 38; ++i) {
        const float sx = 4.0f + next() * 192.0f, sy = 4.0f + next() * 150.0f, radius = 0.6f + next() * 0.9f;
        const float brightness = 0.55f + next() * 0.45f;
        // The brightness is used as opacity, so dimmer stars let the sky show through.
        canvas.paint([=](float x, float y) { return circle(x, y, sx, sy, radius); },
                     flat({1.0f, 0.95f, 0.78f}), brightness);
    }
    // A crescent moon: a disc with a second disc taken out of it.
    canvas.paint([](float x, float y) { return std::max(circle(x, y, 164, 36, 15), -circle(x, y, 171, 31, 13)); },
                 flat({1.0f, 0.93f, 0.72f}));
}

void draw_ground(Canvas& canvas) {
    // 252 - y is negative below y 252, so this fills everything under the horizon, darkening over
    // the next 48 rows.
    canvas.paint([](float, float y) { return 252.0f - y; },
                 [](float, float y) {
                     return mix(Colour{0.22f, 0.17f, 0.30f}, Colour{0.10f, 0.08f, 0.14f}, clamp01((y - 252) / 48));
                 });
    // Only pixel centres at 252.5 get full coverage, so this paints exactly one row as the horizon
    // line.
    canvas.paint([](float, float y) { return std::abs(y - 252.5f) - 0.5f; }, flat({0.52f, 0.38f, 0.62f}));
    // A flat translucent ellipse under the feet as the shadow.
    canvas.paint([](float x, float y) { return ellipse(x, y, 100, 276, 64, 7); }, flat({0.03f, 0.02f, 0.05f}),
                 0.55f);
}

// Limbs go down before the body and head so those cover the shoulder and hip ends.
void draw_limbs(Canvas& canvas) {
    // The left arm hangs, the right one waves.
    canvas.paint_outlined([](float x, float y) { return capsule(x, y, 56, 162, 30, 208, 7); }, metal(160, 215));
    // A disc minus a smaller disc set lower leaves a ring open at the bottom: the hand's claw.
    canvas.paint_outlined(
        [](float x, float y) { return std::max(circle(x, y, 27, 216, 10), -circle(x, y, 27, 226, 6)); },
        metal(206, 226));
    canvas.paint_outlined([](float x, float y) { return capsule(x, y, 144, 162, 174, 122, 7); }, metal(115, 170));
    canvas.paint_outlined(
        [](float x, float y) { return std::max(circle(x, y, 178, 112, 10), -circle(x, y, 180, 102, 6)); },
        metal(102, 122));
    // Legs at 82 and 118, each foot pushed 3 px outward from its leg.
    for (float leg_x : {82.0f, 118.0f}) {
        canvas.paint_outlined([=](float x, float y) { return rounded_box(x, y, leg_x, 244, 9, 18, 3); },
                              metal(226, 262));
        const float foot_x = leg_x < 100 ? leg_x - 3 : leg_x + 3;
        canvas.paint_outlined([=](float x, float y) { return rounded_box(x, y, foot_x, 266, 18, 7, 5); },
                              metal(259, 273));
    }
}

void draw_body(Canvas& canvas) {
    // Neck first, then the torso over its lower end, then the dark chest panel with a thinner
    // outline.
    canvas.paint_outlined([](float x, float y) { return rounded_box(x, y, 100, 140, 12, 8, 2); }, metal(132, 148));
    canvas.paint_outlined([](float x, float y) { return rounded_box(x, y, 100, 188, 46, 42, 10); }, metal(146, 230));
    canvas.paint_outlined([](float x, float y) { return rounded_box(x, y, 100, 180, 28, 18, 4); },
                          flat({0.10f, 0.15f, 0.22f}), 1.5f);
    const Colour lights[3] = {{1.0f, 0.33f, 0.30f}, {1.0f, 0.78f, 0.25f}, {0.35f, 0.95f, 0.45f}};
    for (int i = 0; i < 3; ++i) {
        const float lx = 86.0f + 14.0f * static_cast<float>(i);
        // A wide faint disc as glow, then the solid light over its middle.
        canvas.paint([=](float x, float y) { return circle(x, y, lx, 178, 7); }, flat(lights[i]), 0.3f);
        canvas.paint([=](float x, float y) { return circle(x, y, lx, 178, 4.5f); }, flat(lights[i]));
    }
    canvas.paint([](float x, float y) { return rounded_box(x, y, 100, 190, 20, 1.5f, 1.5f); },
                 flat({0.35f, 0.85f, 1.0f}));
    for (float bolt_x : {66.0f, 134.0f})
        canvas.paint_outlined([=](float x, float y) { return circle(x, y, bolt_x, 216, 2.5f); },
                              flat({0.62f, 0.67f, 0.76f}), 1.0f);
}

void draw_head(Canvas& canvas) {
    // Antenna stalk, its faint glow, the ball, and a small highlight up and to the left.
    canvas.paint_outlined([](float x, float y) { return capsule(x, y, 100, 46, 100, 66, 2.5f); }, metal(40, 70));
    canvas.paint([](float x, float y) { return circle(x, y, 100, 38, 16); }, flat({1.0f, 0.40f, 0.30f}), 0.22f);
    canvas.paint_outlined([](float x, float y) { return circle(x, y, 100, 38, 7); }, flat({1.0f, 0.38f, 0.28f}));
    canvas.paint([](float x, float y) { return circle(x, y, 97.5f, 35.5f, 2); }, flat({1.0f, 0.85f, 0.80f}));
    // Ears before the head, so the head covers their inner halves.
    for (float ear_x : {46.0f, 154.0f})
        canvas.paint_outlined([=](float x, float y) { return rounded_box(x, y, ear_x, 98, 7, 12, 3); },
                              metal(84, 112));
    canvas.paint_outlined([](float x, float y) { return rounded_box(x, y, 100, 98, 50, 34, 12); }, metal(62, 134));
    // A shine along the top of the head.
    canvas.paint([](float x, float y) { return rounded_box(x, y, 86, 70, 26, 2, 2); }, flat({1.0f, 1.0f, 1.0f}),
                 0.45f);
    // Per eye: white, iris shifted 2 px right, pupil, then a small highlight.
    for (float eye_x : {80.0f, 120.0f}) {
        canvas.paint_outlined([=](float x, float y) { return circle(x, y, eye_x, 92, 11); },
                              flat({0.97f, 0.98f, 1.0f}));
        canvas.paint([=](float x, float y) { return circle(x, y, eye_x + 2, 91, 5.5f); },
                     flat({0.15f, 0.75f, 0.95f}));
        canvas.paint([=](float x, float y) { return circle(x, y, eye_x + 2, 91, 2.5f); }, flat(Canvas::kInk));
        canvas.paint([=](float x, float y) { return circle(x, y, eye_x + 0.5f, 89, 1.5f); },
                     flat({1.0f, 1.0f, 1.0f}));
    }
    for (float cheek_x : {66.0f, 134.0f})
        canvas.paint([=](float x, float y) { return ellipse(x, y, cheek_x, 108, 7, 4); },
                     flat({1.0f, 0.45f, 0.55f}), 0.45f);
    canvas.paint_outlined([](float x, float y) { return rounded_box(x, y, 100, 117, 20, 6, 3); },
                          flat({0.14f, 0.14f, 0.20f}), 1.5f);
    // A radius of 0 makes plain bars, three thin light ones across the mouth.
    for (float tooth_x : {90.0f, 100.0f, 110.0f})
        canvas.paint([=](float x, float y) { return rounded_box(x, y, tooth_x, 117, 0.75f, 6, 0); },
                     flat({0.75f, 0.80f, 0.88f}));
}

}  // namespace

// Painted back to front, each step over the ones before, so reordering these calls changes what
// hides what.
std::vector<std::uint8_t> draw_dialog_picture() {
    Canvas canvas;
    draw_sky(canvas);
    draw_ground(canvas);
    draw_limbs(canvas);
    draw_body(canvas);
    draw_head(canvas);
    return canvas.rgba();
}
