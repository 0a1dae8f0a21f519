// The two scene cameras: where each looks from, shaken, and how much of the
// secondary one the cross-fade shows.
#pragma once

#include "demo/animation.h"
#include "math/matrix.h"

// Weight of the secondary camera in the cross-fade for a camera blend.
float fade_scale(const PoseBlend& cameras);

// World to clip for a camera record at t, moved by shake (the camera moves,
// not the scene): the camera's unit square onto clip space, z scaled by 0.2.
Matrix4 shaken_camera(const Animation& camera, float t, Vector<2, float> shake);
