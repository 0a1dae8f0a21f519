// The art generator's units: each writes one group of assets (pictures,
// meshes, poses) under the output root, and says what it wrote.
#pragma once

#include <string>

#include "canvas.h"
#include "rig.h"

struct Output {
    std::string root;  // the repository root; files go under root + "/assets/..."
    // root + "/" + relative
    std::string file(const std::string& relative) const { return root + "/" + relative; }
};

// Each returns false after printing what failed.
bool make_pilot(const Output& out);
bool make_caretaker(const Output& out);
bool make_ship(const Output& out);
bool make_cabin(const Output& out);
bool make_conveyor(const Output& out);
bool make_flora(const Output& out);
bool make_space(const Output& out);
bool make_pad(const Output& out);
bool make_rain(const Output& out);
bool make_bubbles(const Output& out);
bool make_logo(const Output& out);

// Writes picture, rig mesh and poses of a layer whose files share prefix
// (relative to the root): prefix + ".luu", prefix + ".ele".
bool write_layer(const Output& out, const std::string& prefix, const Rig& rig, const std::vector<Pose>& poses);
// A one-joint, full-picture rig (a backdrop or a flat prop) with the joint
// at pixel pivot; the mesh is a grid of cell pixels.
Rig flat_rig(const Canvas& canvas, const std::string& image_path, V2 pivot, float cell = 64.0f);

// The launch pad's picture, pixels; 576 rows of it are 1.25 world units high.
inline constexpr int kPadWidth = 1280, kPadHeight = 960;

inline constexpr float kPi = 3.14159265f;
inline float degrees(float d) { return d * kPi / 180.0f; }
