// Scenery: the potted plants riding the belt ("kasvisto") with their silk
// shell pattern, space ("avaruus") and the planet seen from orbit ("maa"),
// the rainy launch pad at night ("laituri"), the rain ("pisara") with its
// time map, and the pixel-art bubbles ("kupla1").
#include <cmath>

#include "art.h"
#include "paint.h"

namespace {

template <typename F>
void fill(Canvas& canvas, F f) {
    // Every pixel is overwritten with f sampled at the pixel centre.
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) canvas.at(x, y) = f(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
}

// A drawn material: bluish shadows, a 3-pixel ink outline and hatching that defaults to 0.5.
Material drawn(Rgba base, float bevel, float hatching = 0.5f) {
    Material m;
    m.base = base;
    m.shade = rgb(0.08f, 0.10f, 0.22f);
    m.bevel = bevel;
    m.shading = 0.8f;
    m.hatching = hatching;
    m.grain = 0.06f;
    m.outline = 3.0f;
    return m;
}

// The tip lies length_px along angle from base. The leaf is two capsules split at 45% of the way,
// joined by a smooth union of 6.
Shape leaf(V2 base, float angle, float length_px, float width_px) {
    const V2 tip = base + rotated({length_px, 0}, angle);
    const V2 mid = lerp(base, tip, 0.45f);
    return unite_smooth(capsule(base, mid, 2, width_px), capsule(mid, tip, width_px, 1.5f), 6);
}

}  // namespace

bool make_flora(const Output& out) {
    // The silk shell pattern: tileable rings of iridescent spirals.
    Canvas silk(256, 256);
    fill(silk, [](float x, float y) {
        // fmod splits the 256 tile into a 4 by 4 grid of 64-pixel cells, each centred on its own
        // middle, so the rings repeat across tile edges.
        const V2 cell = {std::fmod(x, 64.0f) - 32.0f, std::fmod(y, 64.0f) - 32.0f};
        const float r = length(cell), a = std::atan2(cell.y, cell.x);
        // Subtracting twice the angle from the radius term gives a two-armed spiral.
        const float spiral = 0.5f + 0.5f * std::sin(r * 0.55f - a * 2.0f);
        // x/32 runs 0 to 8 across the tile, the same 8 passed as the second argument.
        const float sheen = tiled_fbm({x / 32.0f, y / 32.0f}, 8, 3, 51);
        const Rgba c = mix(mix(hex(0xF3E6D0), hex(0xC9B6E8), spiral), hex(0x9EE6D8), sheen * 0.6f);
        // Brightness runs from 0.7 in the spiral's troughs to 1.0 on its crests.
        return scaled(c, 0.7f + 0.3f * spiral);
    });
    if (!save_tiff(silk, out.file("assets/gfx/randomtaustoi/silkkikoteloraportti.tif"))) return false;

    const int W = 1024, H = 256;
    Canvas picture(W, H);
    const std::string image_path = "assets/gfx/kasvit/kasvisto.png";
    Rig rig(W, H, image_path);
    // Picture y grows upward here: pots sit at y 10..70 and plants rise toward 246, so the root
    // sits just above the bottom edge.
    const int root = rig.joint(-1, {512, 8}, 0.0f);
    const float xs[5] = {100, 306, 512, 718, 924};
    const Rgba pots[5] = {hex(0xC0643A), hex(0x3F7FBF), hex(0xD9A441), hex(0x8A4FA8), hex(0x4FA87A)};
    int mids[5], tops[5];
    for (int i = 0; i < 5; ++i) {
        const float x = xs[i];
        // Each plant's chain is base at the pot rim, then mid, then top. Depth falls along it, so
        // upper parts draw nearer.
        const int base = rig.joint(root, {x, 66}, 0.0f);
        mids[i] = rig.joint(base, {x, 140}, -0.002f);
        tops[i] = rig.joint(mids[i], {x, 222}, -0.004f);
        // plant starts as a small disc at the rim; add unites each painted piece into it, so the
        // soft part covers what add painted.
        Shape plant = circle({x, 70}, 4);
        const Rgba green = mix(hex(0x3E9A4A), hex(0x7CC24E), static_cast<float>(i) / 4.0f);
        auto add = [&](const Shape& s, const Material& m) {
            paint(picture, s, m);
            plant = unite(plant, s);
        };
        switch (i) {
            case 0:  // fern: a bent stem with leaflets
                add(stroke({{x, 66}, {x - 6, 140}, {x + 4, 226}}, 4), drawn(hex(0x2F6B35), 4));
                for (int k = 0; k < 7; ++k) {
                    const float y = 90.0f + static_cast<float>(k) * 19.0f;
                    const float side = k % 2 ? 1.0f : -1.0f;
                    add(leaf({x - 2, y}, side > 0 ? 0.35f : kPi - 0.35f, 64.0f - static_cast<float>(k) * 6, 11), drawn(green, 8));
                }
                break;
            case 1:  // tulip
                add(stroke({{x, 66}, {x + 4, 150}, {x, 196}}, 5), drawn(hex(0x3E8A40), 4));
                add(leaf({x, 80}, 1.2f, 90, 14), drawn(green, 10));
                add(leaf({x, 84}, kPi - 1.25f, 80, 13), drawn(green, 10));
                add(unite(ellipse({x, 214}, 30, 28), polygon({{x - 30, 216}, {x - 18, 246}, {x, 226}, {x + 18, 246}, {x + 30, 216}}, 3)),
                    drawn(hex(0xE0364A), 16));
                break;
            case 2:  // cactus with arms and a flower
                // The lambda is invoked at once to build a ribbed material. cos((p.x - x) * 0.5)
                // repeats every 4π, about 12.6 pixels.
                add(capsule({x, 66}, {x, 200}, 26), [&] {
                    Material m = drawn(hex(0x4E9A5A), 22);
                    m.pattern = [x](V2 p) { return mix(hex(0x3C8048), hex(0x6CB86A), 0.5f + 0.5f * std::cos((p.x - x) * 0.5f)); };
                    return m;
                }());
                add(stroke({{x - 24, 130}, {x - 52, 130}, {x - 52, 172}}, 12), drawn(hex(0x4E9A5A), 10));
                add(stroke({{x + 24, 110}, {x + 48, 110}, {x + 48, 150}}, 11), drawn(hex(0x4E9A5A), 10));
                // Spines are painted without add, so they stay out of plant; they fall within x ±
                // 22 and y 80..194, inside the body capsule.
                for (int k = 0; k < 10; ++k)
                    paint(picture, capsule({x - 20 + hash2(k, 1, 5) * 40, 80 + hash2(k, 2, 5) * 110}, {x - 22 + hash2(k, 1, 5) * 44, 84 + hash2(k, 2, 5) * 110}, 1),
                          flat(hex(0xF0F0D0)));
                add(unite(circle({x - 10, 208}, 12), unite(circle({x + 10, 208}, 12), circle({x, 220}, 12))), drawn(hex(0xF06AA8), 8));
                break;
            case 3:  // sunflower
                add(stroke({{x, 66}, {x - 4, 160}, {x, 186}}, 5), drawn(hex(0x3E8A40), 4));
                add(leaf({x - 2, 110}, 0.5f, 70, 16), drawn(green, 12));
                add(leaf({x - 2, 126}, kPi - 0.4f, 66, 15), drawn(green, 12));
                for (int k = 0; k < 14; ++k) {
                    const float a = static_cast<float>(k) * 2.0f * kPi / 14.0f;
                    // Fourteen petals start 14 pixels from the flower centre, each pointing
                    // outward along its own angle, 2π/14 apart.
                    add(leaf(V2{x, 204} + rotated({14, 0}, a), a, 34, 8), drawn(hex(0xF4C430), 6, 0.2f));
                }
                add(circle({x, 204}, 20), [] {
                    Material m = drawn(hex(0x6B3E1E), 10);
                    // The product of sines makes a grid of bumps about 5.7 pixels apart (2π/1.1).
                    m.pattern = [](V2 p) { return mix(hex(0x5A3218), hex(0x8A5A2A), 0.5f + 0.5f * std::sin(p.x * 1.1f) * std::sin(p.y * 1.1f)); };
                    return m;
                }());
                break;
            default:  // shell flower: a stalk and a spiral shell bloom
                add(stroke({{x, 66}, {x + 6, 150}, {x, 180}}, 5), drawn(hex(0x3E8A40), 4));
                add(leaf({x + 2, 96}, 0.3f, 60, 12), drawn(green, 10));
                add(leaf({x + 2, 120}, kPi - 0.6f, 54, 11), drawn(green, 10));
                add(circle({x, 204}, 34), [x] {
                    Material m = drawn(hex(0xF3E6D0), 22);
                    m.pattern = [x](V2 p) {
                        const V2 d = p - V2{x, 204};
                        // With the angle taken once, the shell has a single spiral arm.
                        const float s = 0.5f + 0.5f * std::sin(length(d) * 0.45f - std::atan2(d.y, d.x) * 1.0f);
                        return mix(hex(0xC9A6E0), hex(0xFAF0E0), s);
                    };
                    m.gloss = 0.5f;
                    return m;
                }());
                break;
        }
        // mid's bone runs from base (y 66) to mid (y 140) and top's from mid to top. Example: a
        // vertex on the axis at y 100 is 0 from mid's bone and 40 from top's, weights 1/512
        // against 1/110592, so it follows mid almost wholly.
        rig.soft_part(plant, {mids[i], tops[i]}, 8);
        // The pot narrows from 80 wide at the rim (y 70) to 60 at the bottom (y 10). It is painted
        // after the plant, so it covers the stem's foot.
        const Shape pot = polygon({{x - 40, 70}, {x + 40, 70}, {x + 30, 10}, {x - 30, 10}}, 4);
        Material pot_m = drawn(pots[i], 12);
        pot_m.gloss = 0.3f;
        paint(picture, pot, pot_m);
        paint(picture, rounded_box({x, 70}, 46, 8, 4), drawn(scaled(pots[i], 0.8f), 5));
        paint(picture, ellipse({x, 74}, 38, 4), flat(hex(0x3A2414)));
        // Pots and rims are bound rigidly to the root, so no plant pose moves them.
        rig.part(unite(pot, rounded_box({x, 70}, 46, 8, 4)), root, 8);
    }
    picture.bleed_edges();

    std::vector<Pose> poses;
    // The top joint gets the full angle_of value and the mid joint 0.6 of it; stretch scales only
    // the tops. Example: 14 puts 8.4 into degrees() for the mid.
    auto pose = [&](auto angle_of, float stretch) {
        Pose p = rig.rest();
        for (int i = 0; i < 5; ++i) {
            const float a = angle_of(i);
            p.angle[static_cast<std::size_t>(mids[i])] = degrees(a * 0.6f);
            p.angle[static_cast<std::size_t>(tops[i])] = degrees(a);
            p.scale[static_cast<std::size_t>(tops[i])] = stretch;
        }
        poses.push_back(p);
    };
    // Seven poses: rest, all leaning one way, all the other way, alternate plants leaning opposite
    // ways and then swapped, the outer pairs splaying away from the middle while shrinking, and
    // all stretched upward.
    pose([](int) { return 0.0f; }, 1.0f);
    pose([](int) { return 14.0f; }, 1.0f);
    pose([](int) { return -14.0f; }, 1.0f);
    pose([](int i) { return i % 2 ? 16.0f : -16.0f; }, 1.05f);
    pose([](int i) { return i % 2 ? -16.0f : 16.0f; }, 1.05f);
    pose([](int i) { return i == 2 ? 0.0f : (i < 2 ? -30.0f : 30.0f); }, 0.92f);
    pose([](int) { return 0.0f; }, 1.18f);
    // && short-circuits, so the layer files are written only after the picture saves.
    return save_png(picture, out.file(image_path)) && write_layer(out, "assets/gfx/kasvit/kasvisto", rig, poses);
}

bool make_space(const Output& out) {
    // Deep space: nebula clouds and stars, tileable along x.
    Canvas space(1024, 512);
    fill(space, [](float x, float y) {
        const float n = tiled_fbm({x / 128.0f, y / 128.0f}, 8, 5, 61);
        const float m = tiled_fbm({x / 64.0f + 3.0f, y / 64.0f}, 16, 4, 67);
        // n below about 0.19 leaves no violet veil; squaring keeps it faint. Example: n 0.5 gives
        // 0.4, then 0.16.
        const float veil = std::pow(std::clamp(n * 1.3f - 0.25f, 0.0f, 1.0f), 2.0f);
        Rgba c = mix(hex(0x04030A), hex(0x3A1450), veil);
        // Teal appears only where m exceeds 0.45, reaching 0.8 strength at m 0.95.
        c = mix(c, hex(0x0F6A78), std::pow(std::clamp(m - 0.45f, 0.0f, 1.0f) * 2.0f, 2.0f) * 0.8f);
        return c;
    });
    for (int i = 0; i < 900; ++i) {
        const float x = hash2(i, 1, 71) * 1024.0f, y = hash2(i, 2, 71) * 512.0f;
        // hash^8 keeps most stars near 0.5 pixels. size above 2.6 needs hash above about 0.956, so
        // roughly 4% get the cross flare.
        const float size = 0.5f + std::pow(hash2(i, 3, 71), 8.0f) * 3.0f;
        const Rgba tint = mix(rgb(0.75f, 0.8f, 1.0f), rgb(1.0f, 0.85f, 0.65f), hash2(i, 4, 71));
        glow(space, circle({x, y}, size * 0.4f), tint, size * 2.2f);
        if (size > 2.6f) {
            glow(space, capsule({x - 16, y}, {x + 16, y}, 0.4f), scaled(tint, 0.8f), 3);
            glow(space, capsule({x, y - 16}, {x, y + 16}, 0.4f), scaled(tint, 0.8f), 3);
        }
    }
    if (!save_tiff(space, out.file("assets/gfx/taustat/avaruus.tif"))) return false;

    // The planet from orbit: a great arc of ocean, land and cloud; the sky
    // around it is cut out in magenta for the stars to show through.
    const int W = 1024, H = 576;
    Canvas planet(W, H);
    // The disc's centre lies far above the canvas, so it reaches only y 280 at x 380, leaving a
    // curved band of planet near y 0. Pixels outside it stay transparent.
    const V2 centre = {380, -1500};
    const float radius = 1780.0f;
    fill(planet, [&](float x, float y) {
        const V2 p = {x, y};
        const float r = length(p - centre);
        if (r > radius) return Rgba{};
        // rim is 0 on the limb and 1 from 160 pixels inside.
        const float rim = std::clamp((radius - r) / 160.0f, 0.0f, 1.0f);
        // In polar terms, the angle times 900 runs along the arc and the radius across it, so land
        // and cloud follow the curve.
        const V2 q = {std::atan2(p.x - centre.x, p.y - centre.y) * 900.0f, r};
        const float land = fbm({q.x / 140.0f, q.y / 90.0f}, 5, 81);
        const float cloud = fbm({q.x / 70.0f + 5.0f, q.y / 40.0f}, 5, 83);
        Rgba c = land > 0.55f ? mix(hex(0x4A7A3A), hex(0xC2A36A), std::clamp((land - 0.55f) * 5.0f, 0.0f, 1.0f))
                              : mix(hex(0x0A2A66), hex(0x1F5FA8), land);
        c = mix(c, rgb(0.96f, 0.97f, 1.0f), std::clamp((cloud - 0.52f) * 3.2f, 0.0f, 0.95f));
        // Night side to the right, a blue haze at the limb.
        const float day = std::clamp(1.1f - x / 900.0f, 0.15f, 1.0f);
        c = scaled(c, day);
        // The square root of rim keeps the blue haze to a thin band at the limb.
        c = mix(hex(0x7EC8FF), c, std::pow(rim, 0.5f));
        return c;
    });
    // Ink contour of the limb, and the city lights on the night side.
    for (int i = 0; i < 400; ++i) {
        // Lights are scattered over x 600..1024 and y 0..300; those within 20 pixels of the limb
        // or off the disc are skipped.
        const float x = 600.0f + hash2(i, 1, 91) * 424.0f, y = hash2(i, 2, 91) * 300.0f;
        if (length(V2{x, y} - centre) > radius - 20) continue;
        glow(planet, circle({x, y}, 0.8f), rgb(1.0f, 0.8f, 0.4f, 0.8f), 3);
    }
    planet.key_magenta();
    if (!save_tiff(planet, out.file("assets/gfx/taustat/maa.tif"))) return false;
    const Rig rig = flat_rig(planet, "assets/gfx/taustat/maa.tif", {512, 288}, 64);
    return write_layer(out, "assets/gfx/taustat/maa", rig, {rig.rest()});
}

bool make_pad(const Output& out) {
    // The first sight of the pad is the bottom-left 1024 x 576 pixels; the
    // sky goes on above it and the hills to the right of the tower, where
    // the camera follows the ship's climb.
    Canvas pad(kPadWidth, kPadHeight);
    // Night sky with low clouds lit from below by the town, deepening above.
    fill(pad, [](float x, float y) {
        // t grows to 1 at y 576 and stays there. Above that, the sky darkens up to 30% by y 960.
        const float t = std::min(y / 576.0f, 1.0f);
        Rgba c = mix(hex(0x2A2346), hex(0x0A0E22), t);
        const float cloud = fbm({x / 160.0f, y / 60.0f}, 5, 101);
        c = mix(c, hex(0x4A3E66), std::clamp((cloud - 0.5f) * 2.5f, 0.0f, 1.0f) * t);
        const float above = std::clamp((y - 576.0f) / 384.0f, 0.0f, 1.0f);
        return scaled(c, 1.0f - 0.3f * above * above);
    });
    // Hills with town lights; the shapes end past the right edge, so no outline shows there.
    const float beyond = static_cast<float>(kPadWidth) + 20.0f;
    // The ridge line runs left to right and then closes down the far right and along y 0, so the
    // hills fill from the bottom up to the ridge.
    const Shape hills = polygon({{0, 200}, {120, 250}, {260, 226}, {420, 270}, {560, 236}, {700, 262}, {860, 224}, {1024, 256},
                                 {1120, 232}, {1210, 266}, {beyond, 244}, {beyond, 0}, {0, 0}});
    paint(pad, hills, drawn(hex(0x141A2A), 20, 0.3f));
    for (int i = 0; i < 160; ++i) {
        // 160 lights span the first 1024 pixels and 40 more span x 1024..1280, all in a band at y
        // 190..230.
        const float x = hash2(i, 1, 111) * 1024.0f, y = 190.0f + hash2(i, 2, 111) * 40.0f;
        glow(pad, circle({x, y}, 0.8f), rgb(1.0f, 0.8f, 0.45f), 3.0f);
    }
    for (int i = 0; i < 40; ++i) {
        const float x = 1024.0f + hash2(i, 1, 112) * 256.0f, y = 190.0f + hash2(i, 2, 112) * 40.0f;
        glow(pad, circle({x, y}, 0.8f), rgb(1.0f, 0.8f, 0.45f), 3.0f);
    }
    // The launch tower at the right: a lattice with a beacon on top.
    Material steel = drawn(hex(0x59606E), 6, 0.4f);
    paint(pad, rounded_box({930, 340}, 18, 220, 3), steel);
    paint(pad, rounded_box({990, 340}, 18, 220, 3), steel);
    // Eleven pairs of crossing braces fill the lattice from y 140 to 580, each spanning 40 pixels.
    for (int k = 0; k < 11; ++k) {
        const float y = 140.0f + static_cast<float>(k) * 40.0f;
        paint(pad, capsule({930, y}, {990, y + 40}, 3), steel);
        paint(pad, capsule({990, y}, {930, y + 40}, 3), steel);
    }
    paint(pad, capsule({880, 480}, {990, 480}, 6), steel);
    paint(pad, rounded_box({960, 570}, 44, 14, 4), steel);  // caps the lattice's last cell
    paint(pad, circle({960, 566}, 9), drawn(hex(0xFF3A2A), 6));
    // The pad: a wide concrete platform with markings and puddles.
    Material concrete = drawn(hex(0x4A4C55), 30, 0.35f);
    concrete.pattern = [](V2 p) {
        const float n = fbm({p.x / 40.0f, p.y / 20.0f}, 4, 121);
        return mix(hex(0x3A3C45), hex(0x5A5C66), n);
    };
    // Its right side slopes down from (900, 200) through (1044, 150) to the edge.
    const float slope_end = 200.0f - (beyond - 900.0f) * 50.0f / 144.0f;
    paint(pad, polygon({{-20, 0}, {beyond, 0}, {beyond, slope_end}, {900, 200}, {124, 200}, {-20, 150}}), concrete);
    // The yellow ring is a yellow ellipse covered by a smaller concrete one, leaving 16 pixels of
    // yellow on the x axis and 6 on the y axis; the two capsules then add a cross inside it.
    paint(pad, ellipse({560, 110}, 200, 40), flat(rgb(0.95f, 0.78f, 0.2f, 0.9f)));
    paint(pad, ellipse({560, 110}, 184, 34), concrete);
    paint(pad, capsule({540, 110}, {580, 110}, 6), flat(rgb(0.95f, 0.78f, 0.2f, 0.9f)));
    paint(pad, capsule({560, 96}, {560, 124}, 6), flat(rgb(0.95f, 0.78f, 0.2f, 0.9f)));
    for (int i = 0; i < 7; ++i) {
        // Puddles fall within x 0..1000 and y 20..170 on the platform.
        const V2 at = {hash2(i, 1, 131) * 1000.0f, 20.0f + hash2(i, 2, 131) * 150.0f};
        Material puddle = flat(rgb(0.25f, 0.3f, 0.5f, 0.75f));
        paint(pad, ellipse(at, 40 + hash2(i, 3, 131) * 60, 8 + hash2(i, 4, 131) * 8), puddle);
    }
    const Rig rig = flat_rig(pad, "assets/gfx/taustat/laituri.png", {512, 288}, 64);
    return save_png(pad, out.file("assets/gfx/taustat/laituri.png")) && write_layer(out, "assets/gfx/taustat/laituri", rig, {rig.rest()});
}

bool make_rain(const Output& out) {
    // The time map: per texel a phase (red), a sideways place (green) and a
    // speed (blue), read one texel per rain cell.
    Canvas times(256, 256);
    fill(times, [](float x, float y) {
        const int i = static_cast<int>(x), j = static_cast<int>(y);
        // Each texel hashes its integer coordinates with its own seed per channel; green is kept
        // to 0.2..0.8.
        return rgb(hash2(i, j, 141), 0.2f + 0.6f * hash2(i, j, 142), hash2(i, j, 143));
    });
    if (!save_tiff(times, out.file("assets/gfx/randomtaustoi/sade002.tif"))) return false;

    // Drops on glass: the rain's own picture, mostly transparent.
    const int W = 512, H = 288;
    Canvas glass(W, H);
    for (int i = 0; i < 60; ++i) {
        const V2 at = {hash2(i, 1, 151) * 512.0f, hash2(i, 2, 151) * 288.0f};
        // The fourth power keeps most drops near radius 1, up to 4.5.
        const float r = 1.0f + std::pow(hash2(i, 3, 151), 4.0f) * 3.5f;
        Material drop;
        drop.base = rgb(0.7f, 0.8f, 0.95f, 0.4f);
        drop.pattern = [at, r](V2 p) {
            // t runs from 0 at at.y - r to 1 at at.y + r, so a drop is pale at its low-y end and
            // dark at the other.
            const float t = std::clamp((p.y - at.y + r) / (2 * r), 0.0f, 1.0f);
            return mix(rgb(0.85f, 0.92f, 1.0f, 0.6f), rgb(0.25f, 0.3f, 0.45f, 0.35f), t);
        };
        drop.bevel = r, drop.gloss = 1.2f, drop.grain = 0, drop.outline = 0.8f, drop.ink = rgb(0.1f, 0.12f, 0.2f);
        paint(glass, ellipse(at, r, r * 1.15f), drop);
        // Drops whose hash exceeds 0.7, about 30%, get a trail 5r long.
        if (hash2(i, 4, 151) > 0.7f) paint(glass, capsule(at, at + V2{0, r * 5}, r * 0.35f), drop);
    }
    glass.bleed_edges();
    const Rig rig = flat_rig(glass, "assets/gfx/randomtaustoi/pisara.png", {256, 144}, 32);
    return save_png(glass, out.file("assets/gfx/randomtaustoi/pisara.png")) &&
           write_layer(out, "assets/gfx/randomtaustoi/pisara", rig, {rig.rest()});
}

bool make_bubbles(const Output& out) {
    // Pixel art: hard-edged rings with a highlight, one joint per bubble.
    const int W = 128, H = 128;
    Canvas picture(W, H);
    const std::string image_path = "assets/gfx/randomtaustoi/kupla1.png";
    Rig rig(W, H, image_path);
    const int root = rig.joint(-1, {64, 64}, 0.0f);
    const V2 centres[8] = {{18, 18}, {56, 22}, {100, 20}, {30, 62}, {78, 60}, {112, 70}, {22, 104}, {70, 104}};
    const float radii[8] = {10, 6, 13, 8, 14, 7, 9, 12};
    // The four poses are replaced below, after every joint exists, because rest() sizes its
    // vectors to the joint count.
    std::vector<Pose> poses(4, Pose{});
    for (int i = 0; i < 8; ++i) {
        const V2 c = centres[i];
        const float r = radii[i];
        // Each pixel inside the radius is set outright, with no blending, so overlapping bubbles
        // drawn later overwrite earlier ones. The outer 1.5 pixels are a bright rim, the next
        // pixel a darker band, and the inside faint.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const V2 p = {static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
                const float d = length(p - c);
                if (d > r) continue;
                Rgba color = rgb(0.55f, 0.8f, 1.0f, 0.22f);
                if (d > r - 1.5f) color = rgb(0.75f, 0.95f, 1.0f, 1.0f);
                else if (d > r - 2.5f) color = rgb(0.35f, 0.6f, 0.95f, 0.8f);
                const V2 h = p - (c + V2{-r * 0.4f, r * 0.4f});
                // The highlight sits at (-0.4r, +0.4r) from the centre and is at least 1.2 pixels
                // across.
                if (length(h) < std::max(1.2f, r * 0.22f)) color = rgb(1, 1, 1, 1);
                picture.at(x, y) = color;
            }
        // The joint hangs a pixel off the centre, so a scale grows the bubble about it.
        const int base = rig.joint(root, c, 0.0f);
        // Joint 0 is the root, so bubble i gets base 1 + 2i and bubble joint 2 + 2i; the scale
        // loop below relies on this.
        const int bubble = rig.joint(base, c + V2{0, 1}, -0.001f * static_cast<float>(i));
        rig.part(circle(c, r + 1), bubble, 4);
    }
    poses[0] = rig.rest();
    poses[1] = rig.rest();
    poses[2] = rig.rest();
    poses[3] = rig.rest();
    for (int i = 0; i < 8; ++i) {
        const std::size_t bubble = static_cast<std::size_t>(2 + 2 * i);
        poses[1].scale[bubble] = 1.35f;                       // all swell
        // A scale of 0.05 shrinks a bubble to nearly nothing, reading as popped.
        poses[2].scale[bubble] = i % 2 ? 0.05f : 1.2f;        // every other one popped
        poses[3].scale[bubble] = i % 2 ? 1.2f : 0.05f;
    }
    picture.bleed_edges(2);
    return save_png(picture, out.file(image_path)) && write_layer(out, "assets/gfx/randomtaustoi/kupla1", rig, poses);
}
