// Key tracks over demo time (beats) that move, turn, scale and pose a layer
// or drive a camera, and the object-to-world and world-to-clip matrices made
// from them. Every key list stays sorted by time; keys of equal time keep
// the order they were added in. Evaluation never allocates.
#pragma once

#include <cstdint>
#include <vector>

#include "math/matrix.h"

struct PositionKey {
    float x = 0.0f, y = 0.0f, z = 0.0f, time = 0.0f;
};

struct ScalarKey {
    float value = 0.0f, time = 0.0f;
};

// A pose key; second_index and blend are kept but do not enter evaluation.
struct PoseKey {
    std::int32_t pose = 0;
    std::int32_t second_index = 0;
    float blend = 0.0f;
    float time = 0.0f;
};

// Two pose indices, as stored (not yet wrapped into a layer's poses), and
// the weight of the later one.
struct PoseBlend {
    std::int32_t later = 0;
    std::int32_t earlier = 0;
    float blend = 0.0f;
};

struct ScalarTrack {
    std::vector<ScalarKey> keys;
    float default_value = 0.0f;

    // Inserts the key after every key whose time is not later.
    void add_key(float value, float time);
    // The default without keys; else the first key's value up to its time,
    // linear between neighbouring keys, the last key's value after it.
    float value_at(float t) const;
};

struct Animation {
    std::vector<PositionKey> position_keys;
    Vector<3, float> default_position{0.0f, 0.0f, 0.0f};
    ScalarTrack rotation;           // radians
    ScalarTrack scale;              // default 0 until set_pivot
    std::vector<PoseKey> pose_keys;
    PoseBlend default_pose;
    float aspect = 1.0f;            // height over width; meaningful after set_pivot
    Matrix4 pivot_matrix;           // identity until set_pivot

    // Inserts a key after every key whose time is not later.
    void add_position_key(float x, float y, float z, float time);
    void add_pose_key(std::int32_t pose, std::int32_t second_index, float blend, float time);

    // Position at t, interpolated as ScalarTrack::value_at; default_position without keys.
    Vector<3, float> position_at(float t) const;
    // default_pose without keys; at or before the first key that key's pose
    // twice with blend 0.5; else the keys around t with the later one's weight.
    PoseBlend pose_at(float t) const;

    // Stores aspect, moves pivot to the origin, and makes the default scale 1.
    void set_pivot(float aspect, Vector<2, float> pivot);
    // set_pivot with the pivot (0.5, 0.5).
    void setup_camera(float aspect);
    // Object to world at t: v maps to p + s·R(r)·X·(v − pivot), X dividing x by aspect.
    Matrix4 transform_at(float t) const;
};

// World to clip for a camera record at t: the camera's [0, 1] square onto
// clip space [-1, 1], z scaled by 0.2.
Matrix4 camera_to_clip(const Animation& camera, float t);
