// The two characters: the pilot (a small round astronaut) and the
// caretaker (a lanky man with a lantern and a broom). Both are painted in
// a star pose with limbs apart, so each limb can swing about its joint.
#include <cmath>

#include "art.h"
#include "paint.h"

namespace {

// A limb's joints on one side of a character.
struct Side {
    int upper, lower, end;  // joints: at the shoulder or hip, the elbow or knee, the hand or foot
};

// Shared look for every painted part: only the base colour and bevel vary per call, and callers
// override single fields such as hatching or gloss afterwards.
Material suit_material(Rgba base, float bevel = 14.0f) {
    Material m;
    m.base = base;
    m.shade = rgb(0.18f, 0.12f, 0.30f);
    m.bevel = bevel;
    m.shading = 0.8f;
    m.hatching = 0.55f;
    m.grain = 0.05f;
    m.outline = 3.0f;
    return m;
}

// Joint angles of a pose for a limb: raise turns the upper part away from
// its rest direction (positive is outwards and up on either side), bend the
// lower part further.
void set_arm(Pose& pose, const Side& side, bool left, float raise, float bend) {
    // Left limbs get the negated angle, so one raise value mirrors across both sides; for example,
    // cheer's raise of 95 becomes -95 on the left and +95 on the right, both passed through
    // degrees().
    const float sign = left ? -1.0f : 1.0f;
    // Only the lower and end joints are written; the upper joint keeps whatever the pose already
    // held, which is the rest value when called from body_pose.
    pose.angle[static_cast<std::size_t>(side.lower)] = sign * degrees(raise);
    pose.angle[static_cast<std::size_t>(side.end)] = sign * degrees(bend);
}

// The joints a character's poses turn.
struct Body {
    // Joint indices returned by Rig::joint, gathered so body_pose can address them by role.
    int chest, head;
    Side arms[2], legs[2];
};

// A pose from angles in degrees: the chest's lean, the head's nod, then the
// raise and bend of the left arm, right arm, left leg and right leg.
Pose body_pose(const Rig& rig, const Body& body, float lean, float nod, float la, float lb, float ra, float rb, float ll,
               float lk, float rl, float rk) {
    // Starting from the rest pose keeps every joint this function does not set, such as the root
    // and the shoulder and hip joints, at its rest angle.
    Pose p = rig.rest();
    p.angle[static_cast<std::size_t>(body.chest)] = degrees(lean);
    p.angle[static_cast<std::size_t>(body.head)] = degrees(nod);
    // Legs reuse set_arm: the hip's raise and the knee's bend follow the same sign rule as an
    // arm's.
    set_arm(p, body.arms[0], true, la, lb);
    set_arm(p, body.arms[1], false, ra, rb);
    set_arm(p, body.legs[0], true, ll, lk);
    set_arm(p, body.legs[1], false, rl, rk);
    return p;
}

}  // namespace

// Paints the pilot, a mask and an eight-pose rig, then saves both pictures and the layer; paint
// calls run back to front, so each shape covers the ones painted before it.
bool make_pilot(const Output& out) {
    const int W = 512, H = 512;
    // The mask starts opaque black; later flat paints mark regions by channel: red for the visor,
    // green for the light stripes and antenna tip, blue for the chest display.
    Canvas picture(W, H), mask(W, H, rgb(0, 0, 0, 1));
    const std::string image_path = "assets/gfx/popotit/pilotti.png";
    // The rig shares the picture's size and is given the same image path later passed to save_png.
    Rig rig(W, H, image_path);

    // Rest skeleton: the root joint sits at the pelvis and takes -1 as its parent; the chest joint
    // sits at the neck and the head joint at y 472, just above the helmet's top (centre 386 plus
    // radius 84 is 470).
    const V2 pelvis = {256, 196}, neck = {256, 300};
    const int root = rig.joint(-1, pelvis, 0.0f);
    const int chest = rig.joint(root, neck, 0.0f);
    const int head = rig.joint(chest, {256, 472}, -0.012f);

    const Rgba orange = hex(0xE8772E), white = hex(0xF1EDE2), steel = hex(0x4B5A7A), teal = hex(0x4FE0D0);
    Material suit = suit_material(orange);
    Material boots = suit_material(steel, 10.0f);
    Material shell = suit_material(white, 22.0f);
    shell.gloss = 0.6f;

    // Legs first (behind everything), each from a hip pivot inside the torso.
    Side legs[2];
    for (int s = 0; s < 2; ++s) {
        // k is -1 for the side with the smaller x and +1 for the other, mirroring every offset
        // below.
        const float k = s == 0 ? -1.0f : 1.0f;
        const V2 hip = {256 + k * 30, 186}, knee = {256 + k * 44, 122}, ankle = {256 + k * 52, 64};
        const int hip_joint = rig.joint(root, hip, 0.02f);
        const int knee_joint = rig.joint(hip_joint, knee, 0.02f);
        const int ankle_joint = rig.joint(knee_joint, ankle, 0.018f);
        legs[s] = {hip_joint, knee_joint, ankle_joint};
        const Shape thigh = capsule(hip, knee, 24, 21);
        // The shin part joins the leg capsule and the boot box, but the two are painted separately
        // at the next lines so each gets its own material.
        const Shape shin = unite(capsule(knee, ankle, 21, 19), rounded_box({ankle.x + k * 8, 44}, 34, 20, 12));
        paint(picture, thigh, suit);
        paint(picture, capsule(knee, ankle, 21, 19), suit);
        paint(picture, rounded_box({ankle.x + k * 8, 44}, 34, 20, 12), boots);
        // Dark sole strip at y 30, drawn over the lower edge of the boot.
        paint(picture, rounded_box({ankle.x + k * 8, 30}, 36, 6, 4), suit_material(hex(0x2A3045), 4));
        // Each part is bound to the joint at its far end: the thigh to the knee joint, and the
        // shin with its boot to the ankle joint.
        rig.part(thigh, knee_joint, 6);
        rig.part(shin, ankle_joint, 6);
    }
    // Shorts at the pelvis: what shows when the torso leans.
    const Shape pelvis_shape = rounded_box({256, 190}, 52, 30, 22);
    // Painted after both legs, so the shorts cover the tops of the thighs; bound to the root, so
    // it stays put when the chest joint turns.
    paint(picture, pelvis_shape, suit_material(hex(0xB85A22)));
    rig.part(pelvis_shape, root, 6);

    // Torso, with a white chest plate, teal light stripes and the display.
    const Shape torso = rounded_box({256, 242}, 66, 66, 42);
    paint(picture, torso, suit);
    const Shape plate = rounded_box({256, 240}, 48, 44, 26);
    Material plate_material = suit_material(white, 10.0f);
    plate_material.hatching = 0.2f;
    paint(picture, plate, plate_material);
    const Shape display = rounded_box({256, 236}, 36, 16, 6);
    Material screen = suit_material(hex(0x10202A), 3.0f);
    screen.hatching = 0.0f;
    paint(picture, display, screen);
    // The display region goes into the mask's blue channel only; the picture keeps the dark screen
    // material.
    paint(mask, display, flat(rgb(0, 0, 1)));
    for (int s = 0; s < 2; ++s) {
        const float k = s == 0 ? -1.0f : 1.0f;
        // Stripes run vertically at x 198 and 314, from y 214 to 270, near the torso's sides.
        const Shape stripe = capsule({256 + k * 58, 214}, {256 + k * 58, 270}, 4);
        Material light = suit_material(teal, 3.0f);
        light.outline = 1.5f;
        paint(picture, stripe, light);
        // The mask region is the stripe grown by one pixel, so it fully covers the stripe's
        // anti-aliased edge.
        paint(mask, inflate(stripe, 1), flat(rgb(0, 1, 0)));
    }
    // Collar ring at y 300, the neck joint's height, painted over the torso's top edge.
    paint(picture, rounded_box({256, 300}, 44, 10, 8), suit_material(hex(0x9AA3B5), 6));  // collar ring
    rig.part(torso, chest, 6);

    // Helmet with antenna and visor.
    const V2 helmet_centre = {256, 386};
    // Painted before the helmet, so the helmet hides the antenna's base; its tip at (323, 490)
    // also gets a slightly larger green mask circle.
    const Shape antenna = unite(capsule({300, 440}, {322, 486}, 4), circle({323, 490}, 9));
    paint(picture, antenna, suit_material(steel, 4));
    paint(mask, circle({323, 490}, 10), flat(rgb(0, 1, 0)));
    const Shape helmet = circle(helmet_centre, 84);
    paint(picture, helmet, shell);
    const Shape visor = ellipse({256, 380}, 62, 50);
    Material glass;
    // Vertical gradient: t is 0 at y 330 and below, 1 at y 430 and above, blending dark blue to a
    // lighter blue.
    glass.pattern = [](V2 p) {
        const float t = std::clamp((p.y - 330.0f) / 100.0f, 0.0f, 1.0f);
        return mix(hex(0x0B1A3A), hex(0x3A6FB0), t);
    };
    glass.bevel = 18, glass.shading = 0.6f, glass.gloss = 1.0f, glass.grain = 0.02f, glass.outline = 4.0f;
    paint(picture, visor, glass);
    // Semi-transparent highlight streak (alpha 0.8) across the visor's upper left.
    paint(picture, capsule({222, 408}, {248, 420}, 5), flat(rgb(0.95f, 0.97f, 1.0f, 0.8f)));
    paint(mask, visor, flat(rgb(1, 0, 0)));
    // The head part covers the helmet and antenna; the visor and highlight lie inside the helmet
    // circle.
    rig.part(unite(helmet, antenna), head, 6);

    // Arms last (in front), from shoulder pivots on the torso's top corners.
    Side arms[2];
    for (int s = 0; s < 2; ++s) {
        const float k = s == 0 ? -1.0f : 1.0f;
        const V2 shoulder = {256 + k * 56, 282};
        // Both arms point outwards and 40 degrees below horizontal; for the right arm the shoulder
        // (312, 282) gives an elbow near (359.5, 242.1), since 62·cos40 ≈ 47.5 and 62·sin40 ≈
        // 39.9, then a hand near (402.4, 206.1).
        const V2 dir = {k * std::cos(degrees(40)), -std::sin(degrees(40))};
        const V2 elbow = shoulder + dir * 62.0f, hand = elbow + dir * 56.0f, fist = hand + dir * 14.0f;
        const int shoulder_joint = rig.joint(chest, shoulder, -0.02f);
        const int elbow_joint = rig.joint(shoulder_joint, elbow, -0.02f);
        const int hand_joint = rig.joint(elbow_joint, hand, -0.026f);
        arms[s] = {shoulder_joint, elbow_joint, hand_joint};
        const Shape upper = capsule(shoulder, elbow, 21, 18);
        const Shape glove = unite(circle(fist, 22), capsule(fist, fist + V2{-k * 4, 22}, 8));
        const Shape lower = unite(capsule(elbow, hand, 18, 16), glove);
        paint(picture, upper, suit);
        paint(picture, capsule(elbow, hand, 18, 16), suit);
        // The cuff is a short capsule straddling the wrist, 4 back and 2 forward along the arm.
        paint(picture, capsule(hand - dir * 4.0f, hand + dir * 2.0f, 19), suit_material(white, 6));  // cuff
        paint(picture, glove, boots);
        // As with the legs, the upper arm binds to the elbow joint and the forearm-plus-glove to
        // the hand joint.
        rig.part(upper, elbow_joint, 6);
        rig.part(lower, hand_joint, 6);
    }
    // Runs after every paint into the picture, so all transparent pixels take nearby painted
    // colours; the mask is not bled.
    picture.bleed_edges();

    // Poses. 0 stand, 1 cheer, 2 lean and point left, 3 lean and point
    // right, 4 crouch, 5 wave, 6 disco, 7 look up.
    std::vector<Pose> poses;
    const Body body{chest, head, {arms[0], arms[1]}, {legs[0], legs[1]}};
    // Each call appends one pose, so a pose's number is its position in this list, the number the
    // choreography's steps use; angles must come in body_pose's order of ten values.
    auto pose = [&](auto... angles) { poses.push_back(body_pose(rig, body, static_cast<float>(angles)...)); };
    pose(0, 0, -42, -10, -42, -10, -8, 0, -8, 0);         // stand, arms at the sides
    pose(0, -6, 95, 20, 95, 20, 6, 0, 6, 0);              // cheer, arms up
    pose(12, 8, 40, 0, -50, -25, 10, -10, -12, 8);        // lean left, point left
    pose(-12, -8, -50, -25, 40, 0, -12, 8, 10, -10);      // lean right, point right
    pose(0, 4, 20, 60, 20, 60, 28, -55, 28, -55);         // crouch, hands on knees
    pose(-4, 6, -40, -15, 100, 70, -6, 0, 0, 0);          // wave
    pose(8, -10, 120, 10, -45, -70, 20, -30, -10, 0);     // disco point
    pose(0, 14, -20, 40, -20, 40, 0, 0, 0, 0);            // look up
    // Short-circuit: if a save fails, the later files are not written.
    return save_png(picture, out.file(image_path)) && save_png(mask, out.file("assets/gfx/popotit/pilotti_maski.png")) &&
           write_layer(out, "assets/gfx/popotit/pilotti", rig, poses);
}

// Paints the caretaker, its bloom picture and an eight-pose rig, in the same order of steps as
// make_pilot.
bool make_caretaker(const Output& out) {
    const int W = 512, H = 640;
    // The bloom canvas starts opaque black; glow calls add light there for the brass, the lens
    // glints, the badge and the lantern.
    Canvas picture(W, H), bloom(W, H, rgb(0, 0, 0, 1));
    const std::string image_path = "assets/gfx/popotit/vahtimestari.png";
    Rig rig(W, H, image_path);

    const V2 pelvis = {256, 250}, neck = {256, 420};
    const int root = rig.joint(-1, pelvis, 0.0f);
    const int chest = rig.joint(root, neck, 0.0f);
    const int head = rig.joint(chest, {256, 600}, -0.012f);

    const Rgba coat = hex(0x5F7F6A), trousers = hex(0x3A4258), skin = hex(0xE9B48A), cap = hex(0x2F4A57);
    const Rgba brass = hex(0xD8A640), flame = hex(0xFFD36B);
    Material coat_m = suit_material(coat, 12.0f);
    Material trouser_m = suit_material(trousers, 10.0f);
    Material skin_m = suit_material(skin, 14.0f);
    skin_m.hatching = 0.25f;
    Material shoe_m = suit_material(hex(0x2B2222), 8.0f);
    shoe_m.gloss = 0.4f;

    Side legs[2];
    for (int s = 0; s < 2; ++s) {
        const float k = s == 0 ? -1.0f : 1.0f;
        const V2 hip = {256 + k * 26, 236}, knee = {256 + k * 40, 140}, ankle = {256 + k * 48, 52};
        const int hip_joint = rig.joint(root, hip, 0.02f);
        const int knee_joint = rig.joint(hip_joint, knee, 0.02f);
        const int ankle_joint = rig.joint(knee_joint, ankle, 0.018f);
        legs[s] = {hip_joint, knee_joint, ankle_joint};
        const Shape thigh = capsule(hip, knee, 20, 17);
        const Shape shoe = rounded_box({ankle.x + k * 16, 30}, 36, 15, 12);
        paint(picture, thigh, trouser_m);
        paint(picture, capsule(knee, ankle, 17, 15), trouser_m);
        paint(picture, shoe, shoe_m);
        rig.part(thigh, knee_joint, 6);
        rig.part(unite(capsule(knee, ankle, 17, 15), shoe), ankle_joint, 6);
    }
    // The long coat: a trapezoid from the shoulders to below the hips.
    const Shape coat_shape = polygon({{196, 182}, {316, 182}, {306, 430}, {206, 430}}, 14);
    // The coat tail spans y 176 to 250 and is painted before the coat, which covers its upper
    // part; it binds to the root, while the coat binds to the chest.
    const Shape coat_tail = polygon({{204, 176}, {308, 176}, {300, 250}, {212, 250}}, 10);
    paint(picture, coat_tail, suit_material(hex(0x4C6957)));
    rig.part(coat_tail, root, 6);
    paint(picture, coat_shape, coat_m);
    // Three brass buttons at x 272, y 380, 325 and 270.
    for (int i = 0; i < 3; ++i) paint(picture, circle({272, 380.0f - static_cast<float>(i) * 55}, 6), suit_material(brass, 4));
    paint(picture, capsule({256, 426}, {256, 196}, 2), flat(hex(0x2C3A31)));
    paint(picture, rounded_box({256, 262}, 64, 9, 4), suit_material(hex(0x3B2A20), 4));  // belt
    // Keys on a ring at the belt.
    for (int i = 0; i < 3; ++i) {
        // Keys hang from x 226, 233 and 240, their tips shifted by -5, 0 and +5 so they fan out.
        const V2 at = {226.0f + static_cast<float>(i) * 7, 240};
        paint(picture, capsule(at, at + V2{static_cast<float>(i - 1) * 5, -22}, 3), suit_material(brass, 2));
    }
    paint(picture, circle({233, 256}, 8), suit_material(brass, 3));
    paint(picture, subtract(circle({233, 256}, 8), circle({233, 256}, 4)), suit_material(brass, 3));
    // The key glow is centred at y 240, below the ring at y 256, over the hanging keys.
    glow(bloom, circle({233, 240}, 14), rgb(0.5f, 0.4f, 0.1f), 8);
    rig.part(coat_shape, chest, 6);

    // Head: face, moustache, glasses, cap.
    const Shape face = ellipse({256, 492}, 54, 64);
    paint(picture, capsule({256, 420}, {256, 440}, 16), skin_m);  // neck
    paint(picture, face, skin_m);
    paint(picture, circle({256, 478}, 11), suit_material(hex(0xD98F6E), 6));  // nose
    const Shape moustache = unite(capsule({222, 458}, {252, 466}, 9, 7), capsule({290, 458}, {260, 466}, 9, 7));
    paint(picture, moustache, suit_material(hex(0x6B4A36), 6));
    for (int s = 0; s < 2; ++s) {
        // Lens centres at x 234 and 278, each 22 from the face's middle.
        const float x = 256 + (s == 0 ? -22.0f : 22.0f);
        Material lens;
        // Lens alpha 0.5 lets the face show through; the pupils painted next sit 2 pixels below
        // each lens centre.
        lens.base = rgb(0.75f, 0.9f, 1.0f, 0.5f);
        lens.bevel = 4, lens.gloss = 0.8f, lens.outline = 3.5f, lens.ink = hex(0x2A2220);
        paint(picture, circle({x, 500}, 15), lens);
        paint(picture, circle({x, 498}, 4), flat(hex(0x1A1410)));
        glow(bloom, circle({x - 5, 506}, 3), rgb(0.6f, 0.7f, 0.8f), 6);
    }
    paint(picture, capsule({241, 502}, {271, 502}, 2), flat(hex(0x2A2220)));
    const Shape cap_shape = unite(rounded_box({256, 556}, 64, 26, 20), rounded_box({262, 534}, 76, 8, 6));
    paint(picture, cap_shape, suit_material(cap, 10));
    paint(picture, circle({256, 560}, 9), suit_material(brass, 4));  // badge
    glow(bloom, circle({256, 560}, 8), rgb(0.7f, 0.55f, 0.15f), 8);
    // The head part is the union of face, cap and neck; the nose, moustache and glasses are
    // painted over the face.
    rig.part(unite(unite(face, cap_shape), capsule({256, 420}, {256, 440}, 16)), head, 6);

    // Arms: the left holds a broom, the right a lantern.
    Side arms[2];
    for (int s = 0; s < 2; ++s) {
        const float k = s == 0 ? -1.0f : 1.0f;
        const V2 shoulder = {256 + k * 50, 404};
        // Arms point outwards at 36 degrees below horizontal; upper and lower arm are 84 and 74
        // long.
        const V2 dir = {k * std::cos(degrees(36)), -std::sin(degrees(36))};
        const V2 elbow = shoulder + dir * 84.0f, hand = elbow + dir * 74.0f;
        const int shoulder_joint = rig.joint(chest, shoulder, -0.02f);
        const int elbow_joint = rig.joint(shoulder_joint, elbow, -0.02f);
        const int hand_joint = rig.joint(elbow_joint, hand, -0.026f);
        arms[s] = {shoulder_joint, elbow_joint, hand_joint};
        const Shape upper = capsule(shoulder, elbow, 19, 16);
        paint(picture, upper, coat_m);
        paint(picture, capsule(elbow, hand, 16, 14), coat_m);
        const Shape palm = circle(hand + dir * 12.0f, 15);
        Shape held = palm;
        if (s == 0) {
            // The grip is the palm circle's centre; the stick runs from 40 above it to 170 below.
            const V2 grip = hand + dir * 12.0f;
            const Shape stick = capsule(grip + V2{0, 40}, grip + V2{0, -170}, 6);
            // Trapezoid broom head: 60 wide at its bottom (230 below the grip), narrowing to 28
            // where it meets the stick's end.
            const Shape bristles = polygon({{grip.x - 30, grip.y - 230}, {grip.x + 30, grip.y - 230},
                                            {grip.x + 14, grip.y - 170}, {grip.x - 14, grip.y - 170}},
                                           4);
            Material wood = suit_material(hex(0x9A6B3C), 4);
            paint(picture, stick, wood);
            Material straw = suit_material(hex(0xD9B45A), 8);
            // Straw stripes: the sine of p.x·1.3 repeats about every 4.8 pixels across x.
            straw.pattern = [](V2 p) { return mix(hex(0xC99C45), hex(0xE8CB78), 0.5f + 0.5f * std::sin(p.x * 1.3f)); };
            paint(picture, bristles, straw);
            held = unite(unite(palm, stick), bristles);
        } else {
            const V2 grip = hand + dir * 12.0f;
            // The lantern body hangs 70 below the grip, from an inverted-V bail stroked through
            // three points around the grip.
            const V2 lamp = grip + V2{0, -70};
            const Shape bail = stroke({grip + V2{-14, -6}, grip + V2{0, 6}, grip + V2{14, -6}}, 3);
            const Shape body = rounded_box(lamp, 24, 34, 8);
            const Shape roof = polygon({{lamp.x - 30, lamp.y + 32}, {lamp.x + 30, lamp.y + 32}, {lamp.x, lamp.y + 56}}, 3);
            const Shape base = rounded_box(lamp + V2{0, -38}, 28, 7, 3);
            paint(picture, bail, suit_material(brass, 2));
            Material glass;
            glass.base = flame, glass.bevel = 10, glass.gloss = 0.7f, glass.shading = 0.3f, glass.outline = 3;
            // Radial glow inside the glass: pale at the lamp's centre, reaching full orange at
            // distance 30 and beyond.
            glass.pattern = [lamp](V2 p) {
                const float d = length(p - lamp) / 30.0f;
                return mix(rgb(1.0f, 0.97f, 0.8f), hex(0xF29A2E), std::clamp(d, 0.0f, 1.0f));
            };
            paint(picture, body, glass);
            paint(picture, roof, suit_material(brass, 6));
            paint(picture, base, suit_material(brass, 4));
            // b takes only -1 and +1: two vertical brass bars at ±24 from the lamp's centre.
            for (int b = -1; b <= 1; b += 2)
                paint(picture, capsule(lamp + V2{static_cast<float>(b) * 24, -32}, lamp + V2{static_cast<float>(b) * 24, 32}, 3),
                      suit_material(brass, 2));
            glow(bloom, rounded_box(lamp, 22, 30, 8), rgb(1.0f, 0.75f, 0.35f), 40);
            held = unite(unite(unite(palm, bail), unite(body, roof)), base);
        }
        // Painted after the held object, so the hand covers the stick or the bail.
        paint(picture, palm, skin_m);
        rig.part(upper, elbow_joint, 6);
        // The forearm part carries whatever the hand holds, so the broom or lantern moves with the
        // hand joint.
        rig.part(unite(capsule(elbow, hand, 16, 14), held), hand_joint, 6);
    }
    picture.bleed_edges();

    // Poses. 0 stand, 1 lantern high, 2 sweep left, 3 sweep right, 4 bow,
    // 5 arms up, 6 kick, 7 shrug.
    std::vector<Pose> poses;
    const Body body{chest, head, {arms[0], arms[1]}, {legs[0], legs[1]}};
    auto pose = [&](auto... angles) { poses.push_back(body_pose(rig, body, static_cast<float>(angles)...)); };
    // As with the pilot, push order gives pose numbers 0 to 7, matching the list above.
    pose(0, 0, -30, 20, -20, 15, -6, 0, -6, 0);          // stand
    pose(-4, 10, -30, 20, 110, 10, -6, 0, 0, 0);          // lantern held high
    pose(14, -6, -10, 50, 30, -30, 8, -6, -10, 4);        // sweep left
    pose(-14, 6, 40, -40, -40, 10, -10, 4, 8, -6);        // sweep right
    pose(-28, -20, -50, 10, -40, 20, -4, 0, -4, 0);       // bow
    pose(0, -8, 100, 25, 100, 25, 4, 0, 4, 0);            // arms up
    pose(6, 4, 20, 40, 60, -20, -8, 0, 60, -70);          // kick
    pose(0, 12, 10, 80, 10, 80, -4, 0, -4, 0);            // shrug
    // Short-circuit again: a failed save skips the remaining writes.
    return save_png(picture, out.file(image_path)) &&
           save_png(bloom, out.file("assets/gfx/popotit/vahtimestari_bloom.png")) &&
           write_layer(out, "assets/gfx/popotit/vahtimestari", rig, poses);
}
