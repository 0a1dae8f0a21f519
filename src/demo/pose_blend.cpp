// Pose index wrapping, angle unwrapping and the per-joint blend of two poses.
#include "demo/pose_blend.h"

#include <algorithm>
#include <cmath>

namespace {

// One whole turn, 2π, as a float.
constexpr float kTurn = 6.2831855f;
// Beyond this many turns apart the angles are moved in one step, so a
// runaway angle cannot keep the loops below busy.
constexpr float kStepwiseTurns = 64.0f;

// poses[pose][joint] when both exist, else rest.
template <typename T>
T joint_value(const std::vector<std::vector<T>>& poses, std::size_t pose, std::size_t joint, T rest) {
    if (pose >= poses.size() || joint >= poses[pose].size()) return rest;
    return poses[pose][joint];
}

}  // namespace

PoseScratch make_pose_scratch(const std::vector<std::vector<float>>& pose_angles) {
    // Sized by pose 0's joints; scales start at 1 and offsets at zero, the values of a missing
    // joint.
    const std::size_t joints = pose_angles.empty() ? 0 : pose_angles[0].size();
    return {std::vector<float>(joints, 0.0f), std::vector<float>(joints, 1.0f),
            std::vector<Vector<3, float>>(joints, Vector<3, float>{})};
}

std::int32_t wrap_pose_index(std::int32_t index, std::size_t pose_count) {
    const auto count = static_cast<std::int64_t>(pose_count);
    // Done in 64 bits. C++ keeps the sign of the dividend, so -1 with 5 poses gives -1, and adding
    // the count gives 4.
    std::int64_t wrapped = index % count;
    if (wrapped < 0) wrapped += count;
    return static_cast<std::int32_t>(wrapped);
}

float unwrap_angle(float later, float earlier) {
    if (std::fabs(later - earlier) > kStepwiseTurns * kTurn) {
        // Far apart, the difference is rounded to whole turns in double in one step. With later
        // 1000 and earlier 0 that is 159 turns, which puts earlier near 999.03 before the loops
        // run.
        const double turns = std::round((static_cast<double>(later) - earlier) / kTurn);
        earlier = static_cast<float>(earlier + turns * kTurn);
    }
    // A turn too small to change a huge angle ends the loop instead of spinning.
    while (std::fabs(later - earlier) > std::fabs(later - earlier - kTurn)) {
        const float next = earlier + kTurn;
        if (next == earlier) break;
        earlier = next;
    }
    while (std::fabs(later - earlier) > std::fabs(later - earlier + kTurn)) {
        const float next = earlier - kTurn;
        if (next == earlier) break;
        earlier = next;
    }
    return earlier;
}

PoseBlend blend_poses(PoseBlend blend, std::vector<std::vector<float>>& pose_angles,
                      const std::vector<std::vector<float>>& pose_scales,
                      const std::vector<std::vector<Vector<3, float>>>& pose_offsets, PoseScratch& scratch) {
    const std::size_t pose_count = pose_angles.size();
    // With no poses both indices become 0, and joint_value then yields the rest values for every
    // joint.
    if (pose_count > 0) {
        blend.later = wrap_pose_index(blend.later, pose_count);
        blend.earlier = wrap_pose_index(blend.earlier, pose_count);
    } else {
        blend.later = blend.earlier = 0;
    }
    const auto later = static_cast<std::size_t>(blend.later);
    const auto earlier = static_cast<std::size_t>(blend.earlier);
    const float b = blend.blend;
    // The smallest of the three scratch sizes, so no array is written past its end.
    const std::size_t joints = std::min({scratch.angles.size(), scratch.scales.size(), scratch.offsets.size()});
    for (std::size_t j = 0; j < joints; ++j) {
        const float a = joint_value(pose_angles, later, j, 0.0f);
        float e = 0.0f;
        if (earlier < pose_count && j < pose_angles[earlier].size()) {
            // The unwrapped angle is written back, so the earlier pose stays within half a turn of
            // the later one at the next draw, and the blend below turns the short way.
            float& stored = pose_angles[earlier][j];
            stored = unwrap_angle(a, stored);
            e = stored;
        }
        // A blend of 0 gives the earlier pose and 1 the later one; e = 0.2, a = 0.6 and b = 0.25
        // give 0.3.
        scratch.angles[j] = e * (1.0f - b) + a * b;
        scratch.scales[j] =
            joint_value(pose_scales, earlier, j, 1.0f) * (1.0f - b) + joint_value(pose_scales, later, j, 1.0f) * b;
        const Vector<3, float> oe = joint_value(pose_offsets, earlier, j, Vector<3, float>{});
        const Vector<3, float> ol = joint_value(pose_offsets, later, j, Vector<3, float>{});
        scratch.offsets[j] = {oe.x * (1.0f - b) + ol.x * b, oe.y * (1.0f - b) + ol.y * b, oe.z * (1.0f - b) + ol.z * b};
    }
    return blend;
}
