// The cabin: its wall picture ("kori", a TIFF whose three round windows
// are cut out in magenta), the three views seen through the windows, the
// conveyor belt and its end wheels.
#include <cmath>

#include "art.h"
#include "paint.h"

namespace {

// Fills every pixel with f(x, y) in pixel units.
template <typename F>
void fill(Canvas& canvas, F f) {
    // Each pixel is given the value at its center, so pixel (0, 0) is sampled at (0.5, 0.5) and
    // the last column at width - 0.5.
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) canvas.at(x, y) = f(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
}

// Only the base colour and bevel vary between callers. Callers that need a different gloss or
// hatching change the returned copy.
Material plate(Rgba base, float bevel) {
    Material m;
    m.base = base;
    m.shade = rgb(0.10f, 0.08f, 0.18f);
    m.bevel = bevel;
    m.shading = 0.8f;
    m.hatching = 0.45f;
    m.grain = 0.08f;
    m.grain_scale = 6.0f;
    m.outline = 3.0f;
    m.gloss = 0.2f;
    return m;
}

// Stars on a tileable sky: scattered dots of a few sizes.
void stars(Canvas& canvas, int count, int seed, float brightness) {
    // Raising the third hash to the sixth power keeps most stars near the 0.6 minimum: a hash of
    // 0.9 gives 0.6 + 0.531 * 2.4 ≈ 1.87, and one of 0.5 gives about 0.64.
    for (int i = 0; i < count; ++i) {
        const float x = hash2(i, 1, seed) * static_cast<float>(canvas.width());
        const float y = hash2(i, 2, seed) * static_cast<float>(canvas.height());
        const float size = 0.6f + std::pow(hash2(i, 3, seed), 6.0f) * 2.4f;
        const Rgba tint = mix(rgb(0.8f, 0.85f, 1.0f), rgb(1.0f, 0.9f, 0.7f), hash2(i, 4, seed));
        glow(canvas, circle({x, y}, size * 0.5f), scaled(tint, brightness), size * 2.0f);
    }
}

}  // namespace

bool make_cabin(const Output& out) {
    // Canvas y counts up from the bottom (rgba8_top_down writes the last row first). That is why
    // the floor sits near y = 40 and the ceiling pipe at y = 540.
    const int W = 1024, H = 576;
    Canvas wall(W, H);
    // Back wall: warm green-grey plates with a soft vertical light falloff.
    fill(wall, [](float x, float y) {
        const float n = tiled_fbm({x / 90.0f, y / 90.0f}, 64, 4, 3);
        // The light peaks at 1.10 on row 420 and falls towards 0.75 away from it. At y = 160 the
        // exponent is -1, giving 0.75 + 0.35 * 0.368 ≈ 0.88.
        const float light = 0.75f + 0.35f * std::exp(-std::pow((y - 420.0f) / 260.0f, 2.0f));
        const Rgba base = mix(hex(0x4D6B5E), hex(0x6E8A70), n);
        return scaled(base, light);
    });
    // Wall plates with rivets, ribs between them.
    for (int i = 0; i < 6; ++i) {
        // Plates sit halfway between the ribs, which stand at multiples of 176: i = 0 gives x0 =
        // 88 and i = 5 gives 968. Each plate's rivet column is 70 pixels left of its center, on
        // rows 130 to 470.
        const float x0 = static_cast<float>(i) * 176.0f + 88.0f;
        paint(wall, rounded_box({x0, 300}, 80, 190, 14), plate(hex(0x5F7D6C), 10));
        for (int k = 0; k < 6; ++k)
            paint(wall, circle({x0 - 70, 130.0f + static_cast<float>(k) * 68.0f}, 3.5f), plate(hex(0xB5B09A), 3));
    }
    // Seven ribs, at 0 to 1056; the last one lies past the 1024-pixel width and is clipped.
    for (int i = 0; i <= 6; ++i)
        paint(wall, rounded_box({static_cast<float>(i) * 176.0f, 300}, 10, 290, 4), plate(hex(0x3C4E46), 6));
    // Floor and skirting.
    paint(wall, rounded_box({512, 40}, 530, 70, 0), plate(hex(0x3A3430), 18));
    // A thin strip laid over the floor box, painted after it so it stays on top.
    paint(wall, rounded_box({512, 110}, 530, 8, 3), plate(hex(0xC9A240), 5));
    // A pipe along the ceiling, a hanging lamp and a shelf with jars.
    paint(wall, capsule({-10, 540}, {1034, 540}, 16), plate(hex(0x9C6A44), 14));
    // Eight brackets along the pipe, at x = 60 to 970, painted after the pipe so they cover it.
    for (int i = 0; i < 8; ++i) paint(wall, rounded_box({60.0f + static_cast<float>(i) * 130.0f, 540}, 8, 20, 3), plate(hex(0x6A4A34), 4));
    // The cord runs down from the pipe to the shade. The glow and the bulb that follow are
    // centered on x = 512 below it.
    paint(wall, capsule({512, 540}, {512, 500}, 3), plate(hex(0x333333), 2));
    paint(wall, polygon({{470, 470}, {554, 470}, {532, 504}, {492, 504}}, 4), plate(hex(0x2F5F55), 10));
    glow(wall, ellipse({512, 440}, 70, 40), rgb(1.0f, 0.85f, 0.5f, 0.35f), 60);
    paint(wall, ellipse({512, 468}, 18, 8), flat(rgb(1.0f, 0.95f, 0.75f)));
    paint(wall, rounded_box({880, 170}, 110, 8, 3), plate(hex(0x8A6A48), 5));
    // Four jars at x = 800, 852, 904 and 956 stand on the shelf at y = 170. Their tint moves from
    // the first colour (i = 0) to the second (i = 3) in thirds.
    for (int i = 0; i < 4; ++i) {
        const float x = 800.0f + static_cast<float>(i) * 52.0f;
        Material jar = plate(mix(hex(0x8FD3C8), hex(0xE0A0C0), static_cast<float>(i) / 3.0f), 10);
        jar.gloss = 0.9f;
        paint(wall, rounded_box({x, 205}, 18, 28, 8), jar);
        paint(wall, rounded_box({x, 236}, 14, 5, 2), plate(hex(0x7A5A3A), 3));
    }
    // A control panel on the left with lamps.
    paint(wall, rounded_box({120, 190}, 90, 60, 10), plate(hex(0x505A66), 12));
    // Odd lamps are red and even ones green, so lamps 0, 2 and 4 are green.
    for (int i = 0; i < 5; ++i)
        paint(wall, circle({70.0f + static_cast<float>(i) * 25.0f, 215}, 7),
              plate(i % 2 ? hex(0xE05A4A) : hex(0x6AE07A), 4));
    paint(wall, rounded_box({120, 170}, 70, 18, 4), plate(hex(0x18302A), 3));

    // Round windows with thick brass rims; their insides become magenta.
    const V2 windows[3] = {{232, 372}, {512, 380}, {792, 372}};
    for (const V2& c : windows) {
        paint(wall, circle(c, 96), plate(hex(0xB8893E), 14));
        // 0.6283 radians is a tenth of a turn, so ten bolts go once round, 86 pixels from the
        // center.
        for (int k = 0; k < 10; ++k) {
            const V2 at = c + rotated({86, 0}, static_cast<float>(k) * 0.6283f);
            paint(wall, circle(at, 4), plate(hex(0xE8CC80), 3));
        }
    }
    // Clearing alpha inside radius 76 leaves a 20-pixel brass ring of the 96-pixel rim. This must
    // follow all painting on the wall, or later paint would refill the openings.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (const V2& c : windows)
                if (length(V2{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f} - c) < 76.0f) wall.at(x, y).a = 0.0f;
    // Every pixel left with low alpha turns opaque magenta, and every other pixel is made fully
    // opaque. The window openings therefore reach the TIFF as magenta.
    wall.key_magenta();
    if (!save_tiff(wall, out.file("assets/gfx/alus/kori.tif"))) return false;
    // The pivot (512, 288) is the picture's center.
    const Rig cabin_rig = flat_rig(wall, "assets/gfx/alus/kori.tif", {512, 288}, 64);
    if (!write_layer(out, "assets/gfx/alus/kori", cabin_rig, {cabin_rig.rest()})) return false;

    // Window views, tileable across x so the cabin shader can scroll them.
    Canvas view1(256, 256), view2(256, 256), view3(256, 256);
    // For each view, the coordinate divisor and the second argument of tiled_fbm go together: 256
    // / 64 = 4 here, 256 / 32 = 8 and 256 / 128 = 2 below.
    fill(view1, [](float x, float y) {
        const float n = tiled_fbm({x / 64.0f, y / 64.0f}, 4, 5, 11);
        // A steep curve keeps most of the sky dark: n = 0.5 gives a weight of 0.5^2.2 * 1.4 ≈
        // 0.30.
        return mix(hex(0x0A0818), mix(hex(0x4A1C6A), hex(0x1FA0A0), n), std::pow(n, 2.2f) * 1.4f);
    });
    // Stars come after fill, which would otherwise overwrite them.
    stars(view1, 120, 5, 1.0f);
    fill(view2, [](float x, float y) {
        const float land = tiled_fbm({x / 64.0f, y / 64.0f}, 4, 5, 21);
        const float cloud = tiled_fbm({x / 32.0f, y / 32.0f}, 8, 4, 23);
        // Land above 0.52 runs from green to sand and reaches sand at 0.77, since (0.77 - 0.52) *
        // 4 = 1. Lower values run from deep to shallow sea.
        Rgba c = land > 0.52f ? mix(hex(0x3E7A3A), hex(0xB09A60), (land - 0.52f) * 4.0f) : mix(hex(0x0E2E6A), hex(0x2A6AA8), land);
        // Cloud starts at 0.55 and is capped at 0.9 weight (reached at 0.85), so some ground
        // always shows through.
        return mix(c, rgb(0.95f, 0.97f, 1.0f), std::clamp((cloud - 0.55f) * 3.0f, 0.0f, 0.9f));
    });
    fill(view3, [](float x, float y) {
        const float n = tiled_fbm({x / 128.0f, y / 128.0f}, 2, 4, 31);
        return mix(hex(0x03040C), hex(0x1A2A5A), n * 0.7f);
    });
    stars(view3, 60, 9, 1.2f);
    // The moon is painted after the stars so it covers any that fall behind it.
    paint(view3, circle({150, 150}, 40), [] {
        Material moon = plate(hex(0xD8D2C0), 30);
        moon.hatching = 0.7f;
        return moon;
    }());
    // Crater centers start at (130, 140), near the moon's center (150, 150), and are offset by
    // hash2 values.
    for (int i = 0; i < 5; ++i)
        paint(view3, circle({130.0f + hash2(i, 1, 3) * 40, 140.0f + hash2(i, 2, 3) * 30}, 4 + hash2(i, 3, 3) * 6),
              plate(hex(0xB0A890), 4));
    // The saves chain with &&, so after a failure the later views are not written.
    return save_png(view1, out.file("assets/gfx/alus/ikkuna1.png")) && save_png(view2, out.file("assets/gfx/alus/ikkuna2.png")) &&
           save_png(view3, out.file("assets/gfx/alus/ikkuna3.png"));
}

bool make_conveyor(const Output& out) {
    // The continuous belt: a top surface and a front face, tileable along x.
    const int W = 1024, H = 128;
    Canvas belt(W, H), belt_depth(W, H);
    fill(belt, [](float x, float y) {
        // The ridges have a period of 32 pixels; 1024 / 32 = 32 whole periods, so the belt tiles
        // along x.
        const float ridge = 0.5f + 0.5f * std::cos(x / 32.0f * 2.0f * kPi);
        // The upper half (y > 64) is the top surface and the lower half is the front face.
        if (y > 64.0f) {
            // Top surface: rubber with ridges every 32 pixels.
            const float n = tiled_fbm({x / 16.0f, y / 16.0f}, 64, 3, 41);
            Rgba c = mix(hex(0x25272C), hex(0x3C3F47), ridge * 0.7f + n * 0.3f);
            // The surface brightens from 0.8 at y = 64 to 1.2 at y = 128.
            return scaled(c, 0.8f + 0.4f * (y - 64.0f) / 64.0f);
        }
        // Front face: a steel frame with bolts and a hazard stripe.
        const bool stripe = y > 20.0f && y < 40.0f;
        // Diagonal bands 16 pixels wide along x + y. Their 32-pixel period divides 1024, so the
        // stripe tiles too.
        const float diagonal = std::fmod(x + y + 1024.0f, 32.0f) < 16.0f ? 1.0f : 0.0f;
        Rgba c = stripe ? mix(hex(0x1B1B1B), hex(0xE8B830), diagonal) : hex(0x6B7480);
        // These overrides come after the stripe (rows 20 to 40) and never overlap it. Rows above
        // 56 get a dark lip, and rows below 6 get the frame's bottom edge.
        if (y > 56.0f) c = hex(0x14161A);
        if (y < 6.0f) c = hex(0x3A3F48);
        return c;
    });
    // Sixteen bolts spaced 64 apart, from 32 to 992, keep the tile's edges matching.
    for (int i = 0; i < 16; ++i) paint(belt, circle({32.0f + static_cast<float>(i) * 64.0f, 48}, 4), plate(hex(0xB8BEC8), 3));
    fill(belt_depth, [](float, float y) {
        // The top surface ramps from 0.3 at y = 64 to 1.0 at y = 128. The front face runs from 0.4
        // at y = 0 to 0.9 at y = 64, so the value jumps where the two halves meet.
        const float v = y > 64.0f ? 0.3f + 0.7f * (y - 64.0f) / 64.0f : 0.9f - 0.5f * (64.0f - y) / 64.0f;
        return rgb(v, v, v);
    });
    if (!save_png(belt, out.file("assets/gfx/alus/liukuhihna_jatkuva.png")) ||
        !save_png(belt_depth, out.file("assets/gfx/alus/liukuhihna_jatkuva_z.png")))
        return false;
    const Rig belt_rig = flat_rig(belt, "assets/gfx/alus/liukuhihna_jatkuva.png", {512, 64}, 32);
    if (!write_layer(out, "assets/gfx/alus/liukuhihna_jatkuva", belt_rig, {belt_rig.rest()})) return false;

    // The ends: two wheels with spokes on a frame, transparent between them.
    Canvas ends(W, H);
    // Every paint call on the ends is given this field. depth_map later turns it into the depth
    // picture.
    HeightField heights(W, H);
    const std::string image_path = "assets/gfx/alus/liukuhihna_päädyt.png";
    Rig rig(W, H, image_path);
    // Parent -1 makes this the root, at the picture's center.
    const int root = rig.joint(-1, {512, 64}, 0.0f);
    int hubs[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        // The wheels are mirrored, 64 pixels from each edge (1024 - 64 = 960).
        const V2 c = {i == 0 ? 64.0f : 960.0f, 64};
        const int hub_base = rig.joint(root, c, -0.002f);
        const int hub = rig.joint(hub_base, c + V2{0, 1}, 0.0f);
        hubs[i] = hub;
        const Shape wheel = circle(c, 60);
        Material rim = plate(hex(0x8A919C), 16);
        rim.gloss = 0.6f;
        paint(ends, wheel, rim, &heights);
        paint(ends, circle(c, 44), plate(hex(0x2A2D33), 6), &heights);
        // Five spokes 72 degrees apart, 40 long, stay inside the dark disc of radius 44.
        for (int k = 0; k < 5; ++k) {
            const V2 spoke = rotated({40, 0}, static_cast<float>(k) * 2.0f * kPi / 5.0f);
            paint(ends, capsule(c, c + spoke, 7, 5), plate(hex(0xC8352E), 5), &heights);
        }
        paint(ends, circle(c, 12), plate(hex(0xE0C060), 6), &heights);
        // The whole wheel disc is bound to the hub joint, so scaling that joint scales the wheel.
        rig.part(wheel, hub, 8);
    }
    // Runs before depth_map reads the canvas. Transparent pixels beside the wheels take their
    // neighbours' colour, so filtering at the edges does not pull in the unpainted colour.
    ends.bleed_edges();
    const Canvas ends_depth = depth_map(heights, ends, 16.0f);
    Pose rest = rig.rest(), big = rig.rest(), small = rig.rest();
    // A wheel's scale acts about its hub: its joint hangs a pixel off the hub point.
    for (int hub : hubs) {
        // Only the two hub joints change. The big pose enlarges both wheels by 12% and the small
        // pose shrinks them by 10%.
        big.scale[static_cast<std::size_t>(hub)] = 1.12f;
        small.scale[static_cast<std::size_t>(hub)] = 0.9f;
    }
    // Files are written in order and stop at the first failure.
    return save_png(ends, out.file(image_path)) && save_png(ends_depth, out.file("assets/gfx/alus/liukuhihna_päädyt_z.png")) &&
           write_layer(out, "assets/gfx/alus/liukuhihna_päädyt", rig, {rest, big, small});
}
