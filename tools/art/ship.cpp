// The ship: its hull ("alus", nose to the right, landing legs and a hatch)
// and its tail ("pylly", engine block, nozzle and fins), drawn as two
// pictures at the same pixel scale. The tail's root joint sits at the
// hull's root point, outside its own picture, so both layers take the same
// keys and stay joined. Each has a normal map and a depth picture made from
// the same bevels that shade it.
#include <cmath>

#include "art.h"
#include "paint.h"

namespace {

// A hull position maps into tail coordinates by adding this, so the hull root (540, 270) becomes
// (700, 270).
constexpr float kTailShift = 160.0f;  // tail picture x = hull picture x + this
const V2 kHullRoot = {540, 270};

// Shared look for every metal part. Only the base colour and bevel vary per call, and callers
// override fields such as gloss or outline afterwards.
Material metal(Rgba base, float bevel) {
    Material m;
    m.base = base;
    m.shade = rgb(0.16f, 0.16f, 0.30f);
    m.bevel = bevel;
    m.shading = 0.85f;
    m.gloss = 0.45f;
    m.grain = 0.05f;
    m.grain_scale = 14.0f;
    m.hatching = 0.35f;
    m.outline = 3.5f;
    return m;
}

// Paints a translucent ink line and carves it 3 into the height field, so the seam also reaches
// the normal and depth maps built from those heights.
void panel_line(Canvas& picture, HeightField& heights, const Shape& line) {
    Material ink = flat(rgb(0.12f, 0.12f, 0.18f, 0.55f));
    paint(picture, line, ink);
    carve(heights, line, 3.0f);
}

// Places rivets at the centres of count equal steps, so none sits on an end: 22 rivets from x 300
// to 860 start near 312.7. Each is carved with a negative amount, the opposite sign to the panel
// lines.
void rivets(Canvas& picture, HeightField& heights, V2 from, V2 to, int count) {
    for (int i = 0; i < count; ++i) {
        const V2 at = lerp(from, to, (static_cast<float>(i) + 0.5f) / static_cast<float>(count));
        const Shape r = circle(at, 3.2f);
        Material m = metal(hex(0xC9CED8), 3);
        m.outline = 1.0f;
        paint(picture, r, m);
        carve(heights, r, -2.5f);
    }
}

}  // namespace

bool make_ship(const Output& out) {
    // The hull.
    {
        const int W = 1024, H = 512;
        Canvas picture(W, H);
        HeightField heights(W, H);
        const std::string image_path = "assets/gfx/alus/alus.png";
        Rig rig(W, H, image_path);
        // Parentless root (-1). rig.joint returns the index that poses later use, and every other
        // joint hangs below this one.
        const int root = rig.joint(-1, kHullRoot, 0.0f);

        // Landing legs first: behind the hull, swinging about pivots inside it.
        int legs[2];
        const V2 leg_pivots[2] = {{400, 200}, {690, 196}};
        for (int i = 0; i < 2; ++i) {
            const V2 pivot = leg_pivots[i];
            // Feet drop 150 below the pivots and splay 46 outwards, so the pivot (400, 200) gets
            // its foot at (354, 50). Here y grows upward: the antenna on top sits at y 384..470.
            const V2 foot = pivot + V2{i == 0 ? -46.0f : 46.0f, -150};
            const int hinge = rig.joint(root, pivot, 0.03f);
            legs[i] = rig.joint(hinge, foot, 0.03f);
            const Shape strut = capsule(pivot, foot, 18, 12);
            const Shape pad = rounded_box(foot + V2{0, -10}, 40, 10, 8);
            Material m = metal(hex(0x8C93A3), 10);
            paint(picture, strut, m, &heights);
            paint(picture, pad, metal(hex(0x5B6275), 8), &heights);
            paint(picture, capsule(lerp(pivot, foot, 0.35f), lerp(pivot, foot, 0.75f), 6), metal(hex(0xD0B050), 4), &heights);
            rig.part(unite(strut, pad), legs[i], 8);
        }
        // Fuselage: a long rounded body with a nose cone, white with a red band.
        const Shape body = unite_smooth(ellipse({560, 270}, 330, 118), ellipse({860, 262}, 150, 78), 60);
        Material hull = metal(hex(0xE9ECF2), 110);
        hull.pattern = [](V2 p) {
            // A 32-pixel red stripe across y 234..266. The tail's engine uses the same test, and
            // the two pictures share y coordinates, so the stripe lines up across both.
            const float band = std::abs(p.y - 250.0f) < 16.0f ? 1.0f : 0.0f;
            return mix(hex(0xE9ECF2), hex(0xC8352E), band);
        };
        paint(picture, body, hull, &heights);
        for (float x : {380.0f, 520.0f, 760.0f})
            panel_line(picture, heights, capsule({x, 160}, {x + 10, 382}, 1.4f));
        rivets(picture, heights, {300, 300}, {860, 300}, 22);
        rivets(picture, heights, {300, 210}, {860, 214}, 22);

        // Portholes and the cockpit dome.
        for (int i = 0; i < 3; ++i) {
            // Portholes sit at x 430, 525 and 620. The 18-pixel glass painted over the 27-pixel
            // rim leaves a 9-pixel ring.
            const V2 at = {430.0f + static_cast<float>(i) * 95.0f, 300};
            Material rim = metal(hex(0x9AA2B4), 8);
            paint(picture, circle(at, 27), rim, &heights);
            Material glass = metal(hex(0x2B5C9A), 18);
            // The glass shades from dark at 20 below the centre to light at 20 above.
            glass.pattern = [at](V2 p) { return mix(hex(0x173A6B), hex(0x6FB6E6), std::clamp((p.y - at.y + 20) / 40, 0.0f, 1.0f)); };
            glass.gloss = 1.0f;
            glass.hatching = 0.0f;
            paint(picture, circle(at, 18), glass, &heights);
        }
        // The box spans y 330..470, so the intersection keeps only the half of the circle above y
        // 330.
        const Shape dome = intersect(circle({760, 330}, 86), rounded_box({760, 400}, 120, 70, 0));
        Material dome_glass = metal(hex(0x4FA3D9), 50);
        dome_glass.pattern = [](V2 p) { return mix(hex(0x1B4E86), hex(0x9ED8F5), std::clamp((p.y - 330) / 90, 0.0f, 1.0f)); };
        dome_glass.gloss = 1.2f;
        dome_glass.hatching = 0.0f;
        paint(picture, dome, dome_glass, &heights);
        paint(picture, capsule({690, 336}, {830, 336}, 7), metal(hex(0x9AA2B4), 6), &heights);
        // Bound to the root joint, whose angle no pose below changes.
        rig.part(unite(body, dome), root, 16);

        // Antenna on top, bound to its own joint so it can sway.
        const V2 antenna_base = {620, 384}, antenna_tip = {650, 470};
        // A single joint straight off the root, placed at the tip; the flying poses turn it by 12
        // and -14 degrees.
        const int antenna = rig.joint(root, antenna_tip, 0.01f);
        const Shape mast = unite(capsule(antenna_base, antenna_tip, 5, 3), circle(antenna_tip, 10));
        paint(picture, mast, metal(hex(0x9AA2B4), 4), &heights);
        paint(picture, circle(antenna_tip, 8), metal(hex(0xFF5A3A), 6), &heights);
        rig.part(mast, antenna, 8);

        // The hatch: a door panel on the side, hinged at its bottom edge.
        const V2 hinge = {600, 176};
        // Same pattern as the legs: a hinge joint, then a child at the door's top edge (218 + 44 =
        // 262) that the open pose turns by -100 degrees.
        const int door_hinge = rig.joint(root, hinge, -0.005f);
        const int door = rig.joint(door_hinge, {600, 262}, -0.005f);
        const Shape door_shape = rounded_box({600, 218}, 34, 44, 10);
        Material door_m = metal(hex(0xD7DBE4), 12);
        paint(picture, door_shape, door_m, &heights);
        paint(picture, circle({624, 220}, 5), metal(hex(0xD0B050), 3), &heights);
        rig.part(door_shape, door, 8);

        // Bleeding runs only after all painting is done. The normal map is bled too, but the depth
        // picture is not.
        picture.bleed_edges();
        Canvas normals = normal_map(heights, picture, 0.9f);
        normals.bleed_edges();
        Canvas depth = depth_map(heights, picture, 110.0f);

        std::vector<Pose> poses;
        // Rest poses are taken after the last rig.joint call, so every joint index used below
        // belongs to them. Angles are indexed by those joint indices.
        Pose landed = rig.rest();
        Pose open = rig.rest();
        open.angle[static_cast<std::size_t>(door)] = degrees(-100);
        Pose flying = rig.rest();
        flying.angle[static_cast<std::size_t>(legs[0])] = degrees(-70);
        flying.angle[static_cast<std::size_t>(legs[1])] = degrees(70);
        flying.angle[static_cast<std::size_t>(antenna)] = degrees(12);
        // flying_other differs from flying only at the antenna. squash keeps flying's antenna but
        // folds the legs to 30 degrees.
        Pose flying_other = flying;
        flying_other.angle[static_cast<std::size_t>(antenna)] = degrees(-14);
        Pose squash = flying;
        squash.angle[static_cast<std::size_t>(legs[0])] = degrees(-30);
        squash.angle[static_cast<std::size_t>(legs[1])] = degrees(30);
        poses = {landed, open, flying, flying_other, squash};
        // Any failed write returns false at once, so the tail is then neither drawn nor written.
        if (!save_png(picture, out.file(image_path)) || !save_png(normals, out.file("assets/gfx/alus/avaruusalus-normals.png")) ||
            !save_png(depth, out.file("assets/gfx/alus/alus_z.png")) || !write_layer(out, "assets/gfx/alus/alus", rig, poses))
            return false;
    }

    // The tail: engine block, bell nozzle and two fins that flap.
    {
        const int W = 512, H = 512;
        Canvas picture(W, H);
        HeightField heights(W, H);
        const std::string image_path = "assets/gfx/alus/pylly.png";
        Rig rig(W, H, image_path);
        const int root = rig.joint(-1, kHullRoot + V2{kTailShift, 0}, 0.0f);

        // The cowling tucks under the hull's back end; fins sweep back from it.
        const Shape block = rounded_box({330, 270}, 92, 74, 50);
        Material engine = metal(hex(0xE9ECF2), 50);
        engine.pattern = [](V2 p) {
            const float band = std::abs(p.y - 250.0f) < 16.0f ? 1.0f : 0.0f;
            const float ring = std::abs(p.x - 285.0f) < 7.0f ? 1.0f : 0.0f;
            return mix(mix(hex(0xE9ECF2), hex(0xC8352E), band), hex(0x8A92A4), ring);
        };
        // Nozzle gimbal: a joint at the cowling's back, the bell bound to its tip.
        const V2 gimbal = {246, 270};
        const int nozzle_base = rig.joint(root, gimbal, 0.01f);
        // Another two-joint pair, with the child at x 168, the bell's mouth; the poses turn it by
        // up to 12 degrees.
        const int nozzle = rig.joint(nozzle_base, {168, 270}, 0.01f);
        // The bell narrows from 124 pixels tall at the mouth (x 168) to 72 at the cowling (x 250),
        // and is rounded by 6.
        const Shape bell = polygon({{250, 306}, {250, 234}, {182, 206}, {168, 208}, {168, 332}, {182, 334}}, 6);
        Material bell_m = metal(hex(0x54483F), 26);
        bell_m.pattern = [](V2 p) { return mix(hex(0xB0683A), hex(0x3A302A), std::clamp((p.x - 170) / 80, 0.0f, 1.0f)); };
        paint(picture, bell, bell_m, &heights);
        paint(picture, ellipse({171, 270}, 9, 60), metal(hex(0x1E1410), 6), &heights);
        rig.part(bell, nozzle, 8);

        int fins[2];
        for (int i = 0; i < 2; ++i) {
            // k mirrors each fin about y 270: the first fin lies above, the second below.
            const float k = i == 0 ? 1.0f : -1.0f;
            const V2 hinge = {350, 270 + k * 60};
            const int fin_base = rig.joint(root, hinge, 0.005f);
            fins[i] = rig.joint(fin_base, {230, 270 + k * 200}, 0.005f);
            // The fin's root edge at y 270 ± 56 falls inside the cowling, which is painted later
            // and covers it.
            const Shape fin = polygon({{400, 270 + k * 56}, {300, 270 + k * 56}, {196, 270 + k * 196}, {236, 270 + k * 212}}, 12);
            paint(picture, fin, metal(hex(0xC8352E), 22), &heights);
            paint(picture, capsule({330, 270 + k * 84}, {246, 270 + k * 182}, 5), metal(hex(0xF2C14E), 3), &heights);
            rig.part(fin, fins[i], 8);
        }
        // Painted after the bell and fins, so it covers their roots. In hull coordinates its x
        // range 238..422 becomes 78..262, overlapping the body's back end at x 230.
        paint(picture, block, engine, &heights);
        for (int i = 0; i < 2; ++i) {
            const float y = 226.0f + static_cast<float>(i) * 88.0f;
            const Shape vent = rounded_box({350, y}, 26, 7, 5);
            paint(picture, vent, metal(hex(0x2B2F3A), 5), &heights);
            carve(heights, vent, 5.0f);
        }
        rivets(picture, heights, {262, 334}, {410, 334}, 7);
        rivets(picture, heights, {262, 206}, {410, 206}, 7);
        rig.part(block, root, 16);

        picture.bleed_edges();
        Canvas normals = normal_map(heights, picture, 0.9f);
        normals.bleed_edges();
        Canvas depth = depth_map(heights, picture, 60.0f);

        // Each pose starts from rest and changes only nozzle or fin angles.
        Pose rest = rig.rest();
        Pose up = rest, down = rest, flap = rest, wide = rest;
        up.angle[static_cast<std::size_t>(nozzle)] = degrees(12);
        down.angle[static_cast<std::size_t>(nozzle)] = degrees(-12);
        flap.angle[static_cast<std::size_t>(fins[0])] = degrees(-14);
        flap.angle[static_cast<std::size_t>(fins[1])] = degrees(14);
        wide.angle[static_cast<std::size_t>(fins[0])] = degrees(10);
        wide.angle[static_cast<std::size_t>(fins[1])] = degrees(-10);
        wide.angle[static_cast<std::size_t>(nozzle)] = degrees(4);
        const std::vector<Pose> poses = {rest, up, down, flap, wide};
        // This block's result is the function's result. It is reached only when every hull file
        // was written.
        return save_png(picture, out.file(image_path)) && save_png(normals, out.file("assets/gfx/alus/pylly-normals.png")) &&
               save_png(depth, out.file("assets/gfx/alus/pylly_z.png")) && write_layer(out, "assets/gfx/alus/pylly", rig, poses);
    }
}
