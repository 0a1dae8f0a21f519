// The demo's story over the soundtrack's sections:
//   intro   night rain on the launch pad; the pilot waits by the ship
//   build   the pilot boards, the ship lifts off in a storm of exhaust
//   theme   inside the cabin: the caretaker and the pilot dance, plants ride the belt
//   break   out in space over the planet, the ship drifts
//   rise    re-entry: the ship dives through burning streaks, everything shakes
//   theme2  the cabin party, faster, with sparks and bubbles
//   finale  the ship sweeps over the planet, the title arrives
//   outro   the title and the crew wave; the ship flies off; fade to black
// Cameras cut by jumping keys; five cross-fades blend camera 0 and camera 1.
#include "choreography.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "art.h"
#include "hand_edits.h"
#include "keys.h"
#include "score.h"

namespace {

struct Plan {
    float intro = 0, build = 32, theme = 64, brk = 128, rise = 160, theme2 = 176, finale = 240, outro = 288, end = 308;
};

// The sections' first beats from the soundtrack's sections file, read by the
// synthesiser's own checked reader; a section the file does not name keeps
// its default beat. False after printing why the file can't be used.
bool read_plan(const std::string& file, Plan& plan) {
    const synth::SectionsResult read = synth::read_sections(file);
    if (!read.ok()) {
        std::fprintf(stderr, "art: %s\n", read.error.c_str());
        return false;
    }
    const char* names[] = {"intro", "build", "theme", "break", "rise", "theme2", "finale", "outro"};
    float* slots[] = {&plan.intro, &plan.build, &plan.theme, &plan.brk, &plan.rise, &plan.theme2, &plan.finale, &plan.outro};
    int found = 0;
    for (int i = 0; i < 8; ++i)
        for (const synth::SectionMark& mark : read.sections)
            if (mark.name == names[i]) *slots[i] = static_cast<float>(mark.first_beat), ++found;
    if (found < 8) std::fprintf(stderr, "art: '%s' names %d of 8 sections; the rest keep their default beats\n", file.c_str(), found);
    return true;
}

// Where things stand in the world.
constexpr float kCabinX = 10.0f;
constexpr float kSpaceX = 20.0f;
constexpr float kShipScale = 0.5f;
constexpr float kBeltSpeed = 0.014f;  // world units per beat; the belt shader scrolls to match

struct Scene {
    Plan b;
    std::vector<Entry> entries;
    Entry& camera0() { return entries[0]; }
    Entry& shake() { return entries[1]; }
    Entry& gain() { return entries[2]; }
    Entry& gamma() { return entries[3]; }
    Entry& camera1() { return entries[4]; }
    Entry& exhaust() { return entries[5]; }
    Entry& exhaust_velocity() { return entries[6]; }
    Entry& sparks() { return entries[7]; }
    Entry& sparks_velocity() { return entries[8]; }
    Entry& layer(const std::string& name) {
        for (Entry& e : entries)
            if (e.name == name) return e;
        std::fprintf(stderr, "art: no layer '%s'\n", name.c_str());
        return entries[0];
    }
};

// A shot: the camera cuts to `from` at t0 and glides to `to` by t1.
struct View {
    float x, y, s, r = 0.0f;
};

void shot(Entry& camera, float t0, float t1, View from, View to) {
    camera.cut(t0, from.x, from.y, 0, from.s, from.r);
    camera.move(t1, to.x, to.y, 0, to.s, to.r);
}

// A hit of the shake: amplitude a at t, gone after decay beats.
void hit(Scene& s, float t, float a, float decay = 1.0f) {
    Entry& e = s.shake();
    e.rotation.cut(t, a);
    e.scale.cut(t, a * 0.8f);
    e.rotation.add(t + decay, 0.0f);
    e.scale.add(t + decay, 0.0f);
}

// Grading at t: lift, gain and gamma reached at t from the previous keys.
void grade(Scene& s, float t, float lr, float lg, float lb, float gr, float gg, float gb, float gamma) {
    s.shake().position.add(t, lr, lg, lb);
    s.gain().position.add(t, gr, gg, gb);
    s.gamma().position.add(t, gamma, gamma, gamma);
}

// Ship keys: the hull and tail take the same placement; the exhaust
// emitter sits at the nozzle and blows backwards along the hull.
void ship(Scene& s, float t, float x, float y, float scale, float r, bool cut = false) {
    for (const char* part : {"alus", "pylly"}) {
        Entry& e = s.layer(part);
        const float z = part[0] == 'a' ? 1.0f : 1.05f;
        if (cut)
            e.cut(t, x, y, z, scale, r);
        else
            e.move(t, x, y, z, scale, r);
    }
    const float c = std::cos(r), sn = std::sin(r), back = -1.04f * scale;
    if (cut) {
        s.exhaust().position.cut(t, x + c * back, y + sn * back, 0.95f);
        s.exhaust_velocity().position.cut(t, -c * 0.9f, -sn * 0.9f, 0.0f);
    } else {
        s.exhaust().position.add(t, x + c * back, y + sn * back, 0.95f);
        s.exhaust_velocity().position.add(t, -c * 0.9f, -sn * 0.9f, 0.0f);
    }
}

// Emission rates (x 10000 particles a frame) switched at t.
void exhaust_rate(Scene& s, float t, float rate) { s.exhaust().rotation.cut(t, rate); }
void spark_rate(Scene& s, float t, float rate) { s.sparks().rotation.cut(t, rate); }

// A dance: from t0 to t1 a new pose every `every` beats, from sequence.
void dance(Entry& e, float t0, float t1, float every, const std::vector<int>& sequence, float ease = 0.3f) {
    int i = 0;
    for (float t = t0; t < t1 - 0.01f; t += every, ++i) e.step(t, sequence[static_cast<std::size_t>(i) % sequence.size()], ease);
}

void intro(Scene& s) {
    const Plan& b = s.b;
    // Camera 0 sees the pilot at the origin from the first frame (also the loading screen).
    shot(s.camera0(), b.intro, b.intro + 14, {0.0f, 0.1f, 1.1f}, {-0.12f, 0.02f, 0.86f});
    shot(s.camera0(), b.intro + 14, b.build, {-0.2f, 0.0f, 0.62f}, {-0.26f, -0.02f, 0.55f, 0.03f});
    s.camera1().cut(b.intro, 0.3f, 0.05f, 0, 1.0f);
    s.camera1().pose.add(b.intro, 0);

    Entry& pad = s.layer("laituri");
    pad.cut(b.intro, 0.0f, 0.12f, 1.8f, 1.25f * static_cast<float>(kPadHeight) / 576.0f);
    Entry& rain = s.layer("pisara");
    rain.cut(b.intro, 0.0f, 0.1f, -1.0f, 1.3f);
    rain.move(b.build, 0.1f, 0.1f, -1.0f, 1.3f);
    Entry& pilot = s.layer("pilotti");
    pilot.cut(b.intro, -0.3f, -0.16f, 0.5f, 0.42f);
    pilot.step(b.intro, 0);
    pilot.step(b.intro + 6, 7, 1.0f);
    pilot.step(b.intro + 12, 0, 1.0f);
    dance(pilot, b.intro + 16, b.intro + 24, 2, {7, 0}, 0.5f);
    pilot.step(b.intro + 24, 5, 0.5f);
    pilot.step(b.intro + 26, 0, 0.5f);
    pilot.step(b.intro + 28, 5, 0.5f);
    pilot.step(b.build, 0, 0.5f);
    ship(s, b.intro, 0.35f, -0.035f, kShipScale, 0.0f, true);
    for (const char* name : {"alus", "pylly"}) s.layer(name).step(b.intro, 0);

    // Thunder: lightning in the pad shader at 8, 16 and 24 beats in.
    hit(s, b.intro + 16, 0.012f, 1.5f);
    hit(s, b.intro + 24, 0.008f, 1.0f);
    grade(s, b.intro, 0.0f, 0.01f, 0.03f, 0.45f, 0.5f, 0.62f, 1.0f);
    grade(s, b.intro + 6, 0.0f, 0.01f, 0.03f, 0.82f, 0.9f, 1.12f, 1.0f);
    grade(s, b.build - 2, 0.0f, 0.01f, 0.03f, 0.85f, 0.92f, 1.1f, 1.0f);
}

void build(Scene& s) {
    const Plan& b = s.b;
    // Cross-fade 1: the waiting pilot (camera 0) into the wide shot of the pad (camera 1).
    s.camera1().pose.add(b.build - 2, 0);
    s.camera1().pose.add(b.build + 2, 1);
    shot(s.camera1(), b.build - 2, b.build + 14, {0.1f, 0.06f, 1.05f}, {0.22f, 0.05f, 0.95f});
    // The ship lifts off at +16; the camera tilts up with it.
    shot(s.camera1(), b.build + 14, b.theme, {0.3f, 0.08f, 1.0f}, {0.36f, 0.72f, 1.25f, -0.04f});

    Entry& pilot = s.layer("pilotti");
    pilot.move(b.build + 2, -0.3f, -0.16f, 0.5f, 0.42f);
    dance(pilot, b.build + 2, b.build + 8, 1, {3, 0}, 0.4f);
    pilot.move(b.build + 8, 0.22f, -0.16f, 0.5f, 0.42f);
    pilot.step(b.build + 8, 5, 0.5f);
    pilot.step(b.build + 9, 1, 0.5f);
    pilot.move(b.build + 9, 0.24f, -0.16f, 0.5f, 0.42f);
    // Into the hatch: shrinks towards it as it closes, rather than vanishing.
    pilot.move(b.build + 10, 0.41f, -0.09f, 0.5f, 0.0f);
    for (const char* name : {"alus", "pylly"}) {
        Entry& e = s.layer(name);
        e.step(b.build + 3, name[0] == 'a' ? 1 : 4, 1.0f);
        e.step(b.build + 10, 0, 1.0f);
    }
    // Engines: sputter, then full thrust and lift-off on the downbeat.
    exhaust_rate(s, b.build + 12, 0.0005f);
    s.exhaust().scale.cut(b.build + 12, 0.03f);
    s.exhaust_velocity().scale.cut(b.build + 12, 0.5f);
    exhaust_rate(s, b.build + 16, 0.004f);
    ship(s, b.build + 16, 0.35f, -0.035f, kShipScale, 0.0f);
    const float climb[] = {0.0f, 0.03f, 0.08f, 0.16f, 0.27f, 0.41f, 0.58f, 0.78f, 1.02f};
    for (int i = 1; i <= 8; ++i) {
        const float t = b.build + 16 + static_cast<float>(i) * 2.0f;
        ship(s, t, 0.35f + static_cast<float>(i) * 0.01f, -0.035f + climb[i], kShipScale, 0.05f * std::sin(static_cast<float>(i)));
    }
    s.layer("alus").step(b.build + 20, 2, 1.5f);
    dance(s.layer("pylly"), b.build + 16, b.theme, 1, {1, 2}, 0.5f);
    exhaust_rate(s, b.theme + 2, 0.0f);
    hit(s, b.build + 16, 0.03f, 3.0f);
    hit(s, b.build + 24, 0.015f, 2.0f);
    Entry& rain = s.layer("pisara");
    rain.move(b.build + 16, 0.25f, 0.1f, -1.0f, 1.3f);
    rain.move(b.theme, 0.36f, 0.72f, -1.0f, 1.6f);
    grade(s, b.build + 12, 0.0f, 0.01f, 0.03f, 0.9f, 0.92f, 1.05f, 1.0f);
    grade(s, b.build + 16, 0.03f, 0.01f, 0.0f, 1.15f, 1.0f, 0.85f, 1.05f);
    grade(s, b.theme - 2, 0.02f, 0.01f, 0.01f, 1.05f, 0.98f, 0.95f, 1.0f);
}

// The cabin's props, the caretaker and (with crew) the pilot in place from t (a cut).
void cabin_in_place(Scene& s, float t, bool crew) {
    s.layer("kori").cut(t, kCabinX, 0.0f, 1.8f, 1.2f);
    s.layer("liukuhihna_jatkuva").cut(t, kCabinX, -0.42f, 0.6f, 0.2f);
    s.layer("liukuhihna_päädyt").cut(t, kCabinX, -0.42f, 0.45f, 0.2f);
    s.layer("vahtimestari").cut(t, kCabinX + 0.45f, -0.17f, 1.2f, 0.62f);
    s.layer("kupla1").cut(t, kCabinX, 0.1f, 0.3f, 0.6f);
    if (crew) s.layer("pilotti").cut(t, kCabinX - 0.52f, -0.41f, 0.35f, 0.42f);
}

// The plants ride the belt from x0 over [t0, t1].
void plants_ride(Scene& s, float t0, float t1, float x0) {
    Entry& plants = s.layer("kasvisto");
    plants.cut(t0, x0, -0.37f, 0.5f, 0.3f);
    plants.move(t1, x0 + kBeltSpeed * (t1 - t0), -0.37f, 0.5f, 0.3f);
}

void theme(Scene& s) {
    const Plan& b = s.b;
    const float t = b.theme;
    cabin_in_place(s, b.build + 12, true);
    plants_ride(s, b.build + 12, b.brk, kCabinX - 0.7f);
    // Cross-fade 2: the climbing ship (camera 1) into the cabin (camera 0).
    s.camera1().pose.add(t - 2, 1);
    s.camera1().pose.add(t + 2, 0);
    shot(s.camera0(), t - 2, t + 16, {kCabinX, 0.02f, 1.08f}, {kCabinX + 0.04f, 0.0f, 1.0f});
    shot(s.camera0(), t + 16, t + 24, {kCabinX + 0.42f, 0.02f, 0.62f}, {kCabinX + 0.45f, 0.0f, 0.58f});
    shot(s.camera0(), t + 24, t + 32, {kCabinX - 0.5f, -0.2f, 0.56f}, {kCabinX - 0.46f, -0.18f, 0.6f, 0.02f});
    shot(s.camera0(), t + 32, t + 40, {kCabinX, 0.0f, 1.0f}, {kCabinX + 0.02f, -0.04f, 0.9f});
    shot(s.camera0(), t + 40, t + 48, {kCabinX - 0.15f, -0.24f, 0.48f}, {kCabinX + 0.15f, -0.24f, 0.48f});
    shot(s.camera0(), t + 48, t + 56, {kCabinX, -0.06f, 0.78f}, {kCabinX, -0.04f, 0.74f, -0.02f});
    shot(s.camera0(), t + 56, b.brk, {kCabinX, 0.0f, 0.95f}, {kCabinX, 0.01f, 1.12f});

    Entry& caretaker = s.layer("vahtimestari");
    Entry& pilot = s.layer("pilotti");
    caretaker.step(b.build + 12, 0);
    pilot.step(b.build + 12, 0);
    dance(caretaker, t, t + 16, 4, {0, 1, 0, 7}, 0.6f);
    dance(caretaker, t + 16, b.brk, 2, {2, 3, 5, 1, 6, 4, 2, 3, 7, 5}, 0.35f);
    dance(pilot, t + 8, t + 16, 4, {1, 0}, 0.6f);
    dance(pilot, t + 16, b.brk, 2, {2, 3, 6, 1, 4, 5, 3, 2, 6, 1}, 0.35f);
    dance(s.layer("kasvisto"), t, b.brk, 4, {1, 2, 3, 4, 5, 6}, 1.0f);
    dance(s.layer("kupla1"), t, b.brk, 2, {0, 1, 2, 3}, 0.5f);
    dance(s.layer("liukuhihna_päädyt"), t, b.brk, 1, {1, 0}, 0.3f);

    // Sparks from the lantern.
    spark_rate(s, t + 8, 0.0003f);
    s.sparks().position.cut(t + 8, kCabinX + 0.62f, -0.2f, 0.9f);
    s.sparks().scale.cut(t + 8, 0.04f);
    s.sparks_velocity().position.cut(t + 8, 0.0f, 0.12f, 0.0f);
    s.sparks_velocity().scale.cut(t + 8, 0.08f);
    spark_rate(s, b.brk - 4, 0.0f);
    for (float h = t + 16; h < b.brk; h += 8) hit(s, h, 0.006f, 0.8f);
    grade(s, t + 2, 0.02f, 0.01f, 0.0f, 1.05f, 1.0f, 0.92f, 1.05f);
    grade(s, b.brk - 2, 0.02f, 0.01f, 0.0f, 1.1f, 1.0f, 0.9f, 1.05f);
}

void space_break(Scene& s) {
    const Plan& b = s.b;
    const float t = b.brk;
    s.layer("maa").cut(b.intro, kSpaceX, 0.0f, 1.8f, 2.0f);
    shot(s.camera0(), t, t + 16, {kSpaceX, 0.1f, 1.6f}, {kSpaceX + 0.1f, 0.14f, 1.5f});
    // The ship drifts across the planet.
    ship(s, t, kSpaceX - 0.9f, 0.12f, 0.36f, 0.08f, true);
    ship(s, b.rise, kSpaceX + 0.9f, 0.42f, 0.36f, 0.14f);
    s.layer("alus").step(t, 3);
    dance(s.layer("alus"), t, b.rise, 8, {2, 3}, 2.0f);
    dance(s.layer("pylly"), t, b.rise, 4, {3, 4}, 2.0f);
    exhaust_rate(s, t, 0.001f);
    s.exhaust().scale.cut(t, 0.02f);
    // Cross-fade 3: the wide view (camera 0) into a close look along the hull (camera 1).
    s.camera1().pose.add(t + 8, 0);
    s.camera1().pose.add(t + 20, 1);
    const float x0 = kSpaceX - 0.9f, y0 = 0.12f, dx = 1.8f / (b.rise - t), dy = 0.3f / (b.rise - t);
    shot(s.camera1(), t + 8, b.rise, {x0 + dx * 8 + 0.1f, y0 + dy * 8 + 0.02f, 0.62f},
         {x0 + dx * (b.rise - t) + 0.02f, y0 + dy * (b.rise - t), 0.52f, 0.05f});
    grade(s, t + 2, 0.02f, 0.0f, 0.05f, 0.85f, 0.86f, 1.05f, 0.92f);
    grade(s, b.rise - 2, 0.02f, 0.0f, 0.05f, 0.9f, 0.88f, 1.05f, 0.95f);
}

void rise(Scene& s) {
    const Plan& b = s.b;
    const float t = b.rise;
    // Re-entry: the ship dives nose down through burning streaks.
    ship(s, t, kSpaceX - 0.5f, 0.5f, 0.36f, -0.3f, true);
    ship(s, b.theme2, kSpaceX + 0.7f, -0.3f, 0.36f, -0.45f);
    exhaust_rate(s, t, 0.002f);
    s.exhaust().scale.cut(t, 0.04f);
    s.exhaust_velocity().scale.cut(t, 0.8f);
    const float half = (b.theme2 - t) * 0.5f;
    shot(s.camera1(), t, t + half, {kSpaceX - 0.42f, 0.45f, 0.62f, -0.1f}, {kSpaceX + 0.0f, 0.12f, 0.6f, -0.12f});
    shot(s.camera1(), t + half, b.theme2, {kSpaceX + 0.05f, 0.05f, 1.5f}, {kSpaceX + 0.1f, 0.0f, 1.62f, 0.04f});
    Entry& rain = s.layer("pisara");
    rain.cut(t, kSpaceX - 0.42f, 0.45f, -1.0f, 0.8f, -0.3f);
    rain.move(t + half, kSpaceX + 0.0f, 0.12f, -1.0f, 0.8f, -0.3f);
    rain.cut(t + half, kSpaceX + 0.05f, 0.05f, -1.0f, 1.8f, -0.3f);
    rain.move(b.theme2, kSpaceX + 0.1f, 0.0f, -1.0f, 1.8f, -0.3f);
    rain.hide(b.theme2);
    dance(s.layer("pylly"), t, b.theme2, 0.5f, {1, 2}, 0.2f);
    for (float h = t; h < b.theme2; h += 2) hit(s, h, 0.01f + 0.02f * (h - t) / (b.theme2 - t), 1.5f);
    grade(s, t + 1, 0.06f, 0.0f, 0.0f, 1.2f, 0.85f, 0.7f, 1.0f);
    grade(s, b.theme2 - 1, 0.1f, 0.02f, 0.0f, 1.3f, 0.9f, 0.7f, 1.1f);
    exhaust_rate(s, b.theme2, 0.0f);
}

void theme2(Scene& s) {
    const Plan& b = s.b;
    const float t = b.theme2;
    cabin_in_place(s, t, true);
    plants_ride(s, t, b.finale, kCabinX - 0.75f);
    // Camera 1 carries the party until cross-fade 4.
    shot(s.camera1(), t, t + 16, {kCabinX, 0.0f, 1.05f}, {kCabinX, -0.02f, 0.95f});
    shot(s.camera1(), t + 16, t + 24, {kCabinX - 0.1f, -0.25f, 0.5f}, {kCabinX + 0.05f, -0.23f, 0.46f});
    shot(s.camera1(), t + 24, t + 40, {kCabinX + 0.45f, 0.0f, 0.62f}, {kCabinX + 0.43f, 0.02f, 0.55f});
    // Cross-fade 4: the caretaker (camera 1) into the pilot (camera 0).
    s.camera1().pose.add(t + 28, 1);
    s.camera1().pose.add(t + 36, 0);
    shot(s.camera0(), t + 28, t + 40, {kCabinX - 0.5f, -0.2f, 0.55f}, {kCabinX - 0.45f, -0.16f, 0.6f});
    shot(s.camera0(), t + 40, t + 48, {kCabinX, -0.02f, 0.85f}, {kCabinX, 0.0f, 1.0f, 0.02f});
    shot(s.camera0(), t + 48, b.finale, {kCabinX, 0.02f, 1.0f}, {kCabinX, 0.02f, 1.06f, -0.02f});

    Entry& caretaker = s.layer("vahtimestari");
    Entry& pilot = s.layer("pilotti");
    dance(caretaker, t, b.finale, 1, {5, 2, 3, 6, 1, 4, 7, 0, 5, 3, 2, 6}, 0.25f);
    dance(pilot, t, b.finale, 1, {1, 6, 2, 3, 4, 1, 5, 6, 2, 4}, 0.25f);
    dance(s.layer("kasvisto"), t, b.finale, 2, {3, 4, 1, 2, 6, 5}, 0.6f);
    dance(s.layer("kupla1"), t, b.finale, 1, {1, 2, 0, 3}, 0.3f);
    dance(s.layer("liukuhihna_päädyt"), t, b.finale, 0.5f, {1, 2}, 0.2f);
    spark_rate(s, t + 8, 0.0005f);
    s.sparks().position.cut(t + 8, kCabinX + 0.62f, -0.2f, 0.9f);
    s.sparks().scale.cut(t + 8, 0.05f);
    s.sparks_velocity().scale.cut(t + 8, 0.12f);
    // The burst: sparks from the middle of the room.
    spark_rate(s, t + 44, 0.0015f);
    s.sparks().position.cut(t + 44, kCabinX, -0.1f, 0.9f);
    s.sparks().scale.cut(t + 44, 0.12f);
    s.sparks_velocity().position.cut(t + 44, 0.0f, 0.2f, 0.0f);
    s.sparks_velocity().scale.cut(t + 44, 0.25f);
    spark_rate(s, b.finale - 4, 0.0f);
    for (float h = t; h < b.finale; h += 4) hit(s, h, h - t >= 44 ? 0.012f : 0.006f, 0.6f);
    grade(s, t + 1, 0.01f, 0.0f, 0.02f, 1.1f, 0.98f, 1.02f, 1.1f);
    grade(s, b.finale - 2, 0.02f, 0.0f, 0.03f, 1.15f, 1.0f, 1.05f, 1.12f);
}

void finale(Scene& s) {
    const Plan& b = s.b;
    const float t = b.finale;
    // Hide the cabin crew; the ship sweeps over the planet.
    s.layer("kupla1").hide(t);
    shot(s.camera0(), t, t + 12, {kSpaceX - 0.2f, 0.0f, 1.3f}, {kSpaceX, 0.1f, 1.45f});
    shot(s.camera0(), t + 12, b.outro - 20, {kSpaceX, 0.15f, 1.25f}, {kSpaceX + 0.05f, 0.18f, 1.2f});
    ship(s, t, kSpaceX - 1.3f, -0.15f, 0.42f, 0.18f, true);
    ship(s, t + 16, kSpaceX + 1.3f, 0.35f, 0.42f, 0.12f);
    ship(s, t + 16, kSpaceX - 1.4f, 0.62f, 0.3f, -0.05f, true);
    ship(s, b.outro, kSpaceX + 1.3f, 0.5f, 0.3f, -0.02f);
    s.layer("alus").step(t, 2);
    dance(s.layer("pylly"), t, b.outro, 2, {3, 4}, 0.5f);
    exhaust_rate(s, t, 0.004f);
    s.exhaust().scale.cut(t, 0.03f);
    s.exhaust_velocity().scale.cut(t, 0.6f);

    // The title pops in with a hit, then its letters dance.
    Entry& logo = s.layer("logo");
    logo.cut(b.intro, kSpaceX, 0.18f, 0.4f, 0.0f);
    logo.cut(t + 12, kSpaceX, 0.18f, 0.4f, 0.0f);
    logo.move(t + 14, kSpaceX, 0.18f, 0.4f, 0.42f);
    logo.move(t + 15, kSpaceX, 0.18f, 0.4f, 0.36f);
    hit(s, t + 14, 0.03f, 2.0f);
    dance(logo, t + 16, b.outro, 2, {2, 3, 1, 0, 2, 3, 4, 0}, 0.4f);
    spark_rate(s, t + 14, 0.002f);
    s.sparks().position.cut(t + 14, kSpaceX, 0.02f, 0.7f);
    s.sparks().scale.cut(t + 14, 0.15f);
    s.sparks_velocity().position.cut(t + 14, 0.0f, 0.18f, 0.0f);
    s.sparks_velocity().scale.cut(t + 14, 0.2f);
    spark_rate(s, t + 18, 0.0006f);
    // Cross-fade 5: the title (camera 0) into the ship passing (camera 1).
    s.camera1().pose.add(t + 28, 0);
    s.camera1().pose.add(t + 36, 1);
    shot(s.camera1(), t + 28, b.outro, {kSpaceX - 0.2f, 0.45f, 0.8f}, {kSpaceX + 0.3f, 0.45f, 0.9f});
    for (float h = t + 16; h < b.outro; h += 8) hit(s, h, 0.01f, 1.0f);
    grade(s, t + 2, 0.0f, 0.0f, 0.02f, 1.1f, 1.05f, 1.1f, 1.0f);
    grade(s, b.outro - 2, 0.0f, 0.0f, 0.02f, 1.15f, 1.1f, 1.05f, 1.05f);
}

void outro(Scene& s) {
    const Plan& b = s.b;
    const float t = b.outro;
    // The title close, then the crew waving in front of the planet while the ship flies off.
    // Close enough to fill the frame, wide enough for every letter of the title.
    shot(s.camera1(), t, t + 8, {kSpaceX, 0.2f, 0.86f}, {kSpaceX, 0.19f, 0.92f, 0.02f});
    shot(s.camera1(), t + 8, b.end, {kSpaceX, 0.05f, 1.0f}, {kSpaceX, 0.08f, 1.3f});
    ship(s, t, kSpaceX + 0.4f, 0.3f, 0.2f, 0.3f, true);
    ship(s, b.end, kSpaceX + 0.75f, 0.55f, 0.02f, 0.4f);
    exhaust_rate(s, t, 0.0008f);
    s.exhaust().scale.cut(t, 0.01f);
    s.exhaust_velocity().scale.cut(t, 0.2f);
    spark_rate(s, t, 0.0f);
    Entry& logo = s.layer("logo");
    logo.step(t, 5, 1.0f);
    logo.step(t + 8, 0, 1.0f);
    Entry& pilot = s.layer("pilotti");
    Entry& caretaker = s.layer("vahtimestari");
    s.layer("kasvisto").hide(t);
    for (const char* name : {"kori", "liukuhihna_jatkuva", "liukuhihna_päädyt"}) s.layer(name).hide(t);
    pilot.cut(t + 8, kSpaceX - 0.35f, -0.22f, 0.8f, 0.3f);
    caretaker.cut(t + 8, kSpaceX + 0.35f, -0.14f, 0.8f, 0.42f);
    dance(pilot, t + 8, b.end, 2, {5, 0}, 0.6f);
    dance(caretaker, t + 8, b.end, 2, {1, 0}, 0.6f);
    logo.move(t + 8, kSpaceX, 0.18f, 0.4f, 0.36f);
    logo.move(b.end, kSpaceX, 0.26f, 0.4f, 0.3f);
    grade(s, t + 8, 0.0f, 0.0f, 0.02f, 1.0f, 1.0f, 1.05f, 1.0f);
    grade(s, b.end - 6, 0.0f, 0.0f, 0.01f, 0.55f, 0.55f, 0.6f, 1.0f);
    grade(s, b.end, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

std::string track_text(const Track& track, bool pose) {
    std::ostringstream out;
    out << track.keys().size();
    char line[160];
    for (const Key& k : track.keys()) {
        if (pose)
            std::snprintf(line, sizeof line, "\n  %ld 0 0 %.4f", std::lround(k.v[0]), k.t);
        else if (track.components() == 3)
            std::snprintf(line, sizeof line, "\n  %.5f %.5f %.5f %.4f", k.v[0], k.v[1], k.v[2], k.t);
        else
            std::snprintf(line, sizeof line, "\n  %.5f %.4f", k.v[0], k.t);
        out << line;
    }
    return out.str();
}

}  // namespace

bool write_direction(const std::string& path, const std::string& sections_file, const std::string& stamp_path,
                     bool force) {
    Scene s;
    if (!read_plan(sections_file, s.b)) return false;
    for (int i = 0; i < 9; ++i) s.entries.emplace_back("a", "q");
    // Layers, back to front.
    const std::pair<const char*, const char*> layers[] = {
        {"laituri", "assets/gfx/taustat/laituri"},
        {"maa", "assets/gfx/taustat/maa"},
        {"kori", "assets/gfx/alus/kori"},
        {"pylly", "assets/gfx/alus/pylly"},
        {"alus", "assets/gfx/alus/alus"},
        {"vahtimestari", "assets/gfx/popotit/vahtimestari"},
        {"pilotti", "assets/gfx/popotit/pilotti"},
        {"liukuhihna_jatkuva", "assets/gfx/alus/liukuhihna_jatkuva"},
        {"kasvisto", "assets/gfx/kasvit/kasvisto"},
        {"liukuhihna_päädyt", "assets/gfx/alus/liukuhihna_päädyt"},
        {"kupla1", "assets/gfx/randomtaustoi/kupla1"},
        {"logo", "assets/gfx/logo/logo"},
        {"pisara", "assets/gfx/randomtaustoi/pisara"},
    };
    for (const auto& [name, prefix] : layers) s.entries.emplace_back(name, prefix);
    // Until the story places them, the cabin things wait in the cabin.
    cabin_in_place(s, s.b.intro, false);
    plants_ride(s, s.b.intro, s.b.intro + 1, kCabinX - 0.7f);
    s.exhaust().rotation.add(s.b.intro, 0.0f);
    s.sparks().rotation.add(s.b.intro, 0.0f);
    s.exhaust().scale.add(s.b.intro, 0.03f);
    s.sparks().scale.add(s.b.intro, 0.05f);
    s.exhaust_velocity().scale.add(s.b.intro, 0.5f);
    s.sparks_velocity().scale.add(s.b.intro, 0.15f);
    s.sparks_velocity().position.add(s.b.intro, 0.0f, 0.1f, 0.0f);

    intro(s);
    build(s);
    theme(s);
    space_break(s);
    rise(s);
    theme2(s);
    finale(s);
    outro(s);

    std::ostringstream out;
    out << s.entries.size() << "\n";
    for (const Entry& e : s.entries) {
        out << e.name << ' ' << e.path << "\n";
        out << track_text(e.position, false) << "\n";
        out << track_text(e.pose, true) << "\n";
        out << track_text(e.rotation, false) << "\n";
        out << track_text(e.scale, false) << "\n";
    }
    const GeneratedWrite written = write_unless_edited(path, out.str(), stamp_path, force);
    if (written == GeneratedWrite::failed) return false;
    if (written == GeneratedWrite::kept_hand_edits) return true;
    std::printf("art: %s (%zu entries)\n", path.c_str(), s.entries.size());
    return true;
}
