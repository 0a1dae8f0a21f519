// The pose half of a layer draw: the two poses a pose track selects are
// wrapped into the layer's pose range and blended joint by joint into
// scratch arrays sized once per layer, ready for compute_joint_matrices.
// Each earlier angle is first moved by whole turns towards the later one,
// and that move is kept in the stored pose. Blending allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "demo/animation.h"
#include "math/vector.h"

// One blended pose: an angle, a scale and an offset per joint of pose 0.
struct PoseScratch {
    std::vector<float> angles;
    std::vector<float> scales;
    std::vector<Vector<3, float>> offsets;
};

// Scratch with one entry per joint of pose 0 (none when there is no pose).
PoseScratch make_pose_scratch(const std::vector<std::vector<float>>& pose_angles);

// index moved by whole multiples of pose_count into [0, pose_count); pose_count must be > 0.
std::int32_t wrap_pose_index(std::int32_t index, std::size_t pose_count);

// earlier moved by whole turns (2π as a float) until no further turn brings
// it closer to later.
float unwrap_angle(float later, float earlier);

// Fills scratch with the blend of the poses blend selects (indices wrapped
// into the poses there are) and writes each unwrapped earlier angle back
// into pose_angles. A joint a pose lacks counts as angle 0, scale 1, offset
// 0 there; with no poses at all every joint gets those values. Returns the
// wrapped indices and the blend used.
PoseBlend blend_poses(PoseBlend blend, std::vector<std::vector<float>>& pose_angles,
                      const std::vector<std::vector<float>>& pose_scales,
                      const std::vector<std::vector<Vector<3, float>>>& pose_offsets, PoseScratch& scratch);
