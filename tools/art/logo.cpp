// The title: "VELMORA" in chunky chrome letters, one joint pair per letter
// (a base joint at the letter's foot and the letter's own joint above it),
// so each letter tilts, hops and squashes about its foot.
#include <cmath>

#include "art.h"
#include "paint.h"

namespace {

// Strokes of a letter in a unit box (x right, y up).
std::vector<std::vector<V2>> strokes_of(char letter) {
    // Each stroke is a polyline in the unit box. A letter not listed gets no strokes, and its
    // shape stays the seed circle.
    switch (letter) {
        case 'V': return {{{0, 1}, {0.5f, 0}, {1, 1}}};
        case 'E': return {{{1, 1}, {0, 1}, {0, 0}, {1, 0}}, {{0, 0.5f}, {0.75f, 0.5f}}};
        case 'L': return {{{0, 1}, {0, 0}, {1, 0}}};
        case 'M': return {{{0, 0}, {0, 1}, {0.5f, 0.42f}, {1, 1}, {1, 0}}};
        case 'O': {
            std::vector<V2> ring;
            // Using i <= 32 repeats the first point at the end, which closes the ring.
            for (int i = 0; i <= 32; ++i) {
                const float a = static_cast<float>(i) * 2.0f * kPi / 32.0f;
                ring.push_back({0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
            }
            return {ring};
        }
        case 'R': {
            std::vector<V2> bowl = {{0, 0}, {0, 1}, {0.55f, 1}};
            // The angle runs from pi/2 down to -pi/2, tracing the right half of a circle of radius
            // 0.25 centred at (0.55, 0.75), from (0.55, 1) down to (0.55, 0.5). The point after it
            // returns the bowl to the stem.
            for (int i = 0; i <= 12; ++i) {
                const float a = kPi * 0.5f - static_cast<float>(i) * kPi / 12.0f;
                bowl.push_back({0.55f + 0.25f * std::cos(a), 0.75f + 0.25f * std::sin(a)});
            }
            bowl.push_back({0, 0.5f});
            return {bowl, {{0.45f, 0.5f}, {1, 0}}};
        }
        case 'A': return {{{0, 0}, {0.5f, 1}, {1, 0}}, {{0.22f, 0.4f}, {0.78f, 0.4f}}};
        default: return {};
    }
}

}  // namespace

bool make_logo(const Output& out) {
    const int W = 1024, H = 256;
    Canvas picture(W, H);
    const std::string image_path = "assets/gfx/logo/logo.png";
    Rig rig(W, H, image_path);
    const int root = rig.joint(-1, {512, 128}, 0.0f);
    const char* title = "VELMORA";
    // Letter i starts at x0 = 80 + 130 i, so the seventh spans 860 to 944 inside the 1024-wide
    // picture. Each box is 84 wide with a 46-pixel gap, and letters run from y = 60 up to 196.
    const float box_w = 84, box_h = 136, pitch = 130, left = 57 + 23, base_y = 60, thickness = 15;

    Material chrome;
    chrome.pattern = [base_y, box_h](V2 p) {
        // t runs from 0 at the letters' foot to 1 at their top. Above 0.52 it blends one pair of
        // colours, below it another, so every letter shows the same horizon line.
        const float t = (p.y - base_y) / box_h;
        if (t > 0.52f) return mix(hex(0x2A5FA8), hex(0xE8F4FF), std::clamp((t - 0.52f) / 0.48f, 0.0f, 1.0f));
        return mix(hex(0xF6C26A), hex(0x5A2A14), std::clamp((0.52f - t) / 0.52f, 0.0f, 1.0f));
    };
    chrome.bevel = 12, chrome.shading = 0.7f, chrome.gloss = 0.9f, chrome.grain = 0.02f, chrome.outline = 4.0f;
    chrome.ink = hex(0x120A1E);

    std::vector<int> letters;
    // The bound of 7 matches the seven characters of title.
    for (int i = 0; i < 7; ++i) {
        const float x0 = left + pitch * static_cast<float>(i);
        // The tiny circle only seeds the shape; the first stroke replaces it instead of being
        // united with it.
        Shape shape = circle({x0, base_y}, 0.1f);
        bool first = true;
        for (const auto& line : strokes_of(title[i])) {
            std::vector<V2> points;
            for (V2 u : line) points.push_back({x0 + u.x * box_w, base_y + u.y * box_h});
            const Shape s = stroke(points, thickness);
            shape = first ? s : unite(shape, s);
            first = false;
        }
        // A drop shadow first, then the letter.
        Shape shadow = shape;
        // The shadow samples the letter at (p.x - 7, p.y + 7), which places it 7 pixels to the
        // right and 7 lower in y. Growing the bounds by 8 keeps the shifted copy inside them.
        shadow = Shape{[shape](V2 p) { return shape({p.x - 7, p.y + 7}); }, shape.bounds.grown(8)};
        paint(picture, shadow, flat(rgb(0.05f, 0.02f, 0.1f, 0.7f)));
        paint(picture, shape, chrome);
        // The base joint sits one thickness below the box's foot at the letter's centre, and the
        // letter joint sits at the top of its box, so scale and tilt act about the foot.
        const int base = rig.joint(root, {x0 + box_w * 0.5f, base_y - thickness}, 0.0f);
        letters.push_back(rig.joint(base, {x0 + box_w * 0.5f, base_y + box_h}, -0.001f));
        // The part covers the letter and its shadow grown by one pixel, so the shadow moves with
        // its letter.
        rig.part(inflate(unite(shape, shadow), 1), letters.back(), 4);
    }
    picture.bleed_edges();

    // All six poses start at rest, and pose 0 is left that way.
    std::vector<Pose> poses(6, rig.rest());
    for (int i = 0; i < 7; ++i) {
        const std::size_t j = static_cast<std::size_t>(letters[static_cast<std::size_t>(i)]);
        // Even letters get -1 and odd letters +1, alternating the tilt in pose 1.
        const float side = i % 2 ? 1.0f : -1.0f;
        poses[1].angle[j] = degrees(10.0f * side);                      // zig-zag
        poses[2].offset[j] = {0, i % 2 ? 0.18f : 0.0f};                // every other letter hops
        // Pose 3 mirrors pose 2: odd letters hop in pose 2 and even letters in pose 3.
        poses[3].offset[j] = {0, i % 2 ? 0.0f : 0.18f};
        // Over i % 3 the scales cycle 0.75, 0.85, 0.95.
        poses[4].scale[j] = 0.75f + 0.1f * static_cast<float>(i % 3);  // squash
        poses[5].angle[j] = degrees(-12.0f);                            // all lean into the wind
    }
    return save_png(picture, out.file(image_path)) && write_layer(out, "assets/gfx/logo/logo", rig, poses);
}
