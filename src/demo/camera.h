// The two scene cameras: where each looks from, shaken, and how much of the
// secondary one the cross-fade shows.
#pragma once

#include <cstdint>

#include "demo/animation.h"
#include "math/matrix.h"

// The camera track (record 4) holds one pose or blends two. Pose 0 shows the
// primary camera (record 0), any other the secondary (record 4), as the
// direction file numbers them.
inline constexpr std::int32_t kPrimaryCameraPose = 0;

// One camera while the camera track holds one pose, two cross-faded while it
// blends two; the author's overlay shows the number.
enum class CameraMode : std::int32_t { one_camera = 1, two_cameras = 2 };

// Weight of the secondary camera in the cross-fade for a camera blend.
float fade_scale(const PoseBlend& cameras);

// World to clip for a camera record at t, moved by shake (the camera moves,
// not the scene): the camera's unit square onto clip space, z scaled by 0.2.
Matrix4 shaken_camera(const Animation& camera, float t, Vector<2, float> shake);
