// Pose index wrapping, angle unwrapping kept in the stored pose, and the
// per-joint blend a layer draw hands to compute_joint_matrices.
#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>

#include "assets/skeleton.h"
#include "demo/pose_blend.h"

// Every allocation of this test program is counted, to prove a draw's CPU
// work makes none.
namespace {
std::atomic<long> allocations{0};
}  // namespace

// Kept out of line so the compiler never pairs the malloc and free inside them.
[[gnu::noinline]] void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Three joints along x joined by two bones, as a mesh file gives them.
Mesh chain_mesh(std::vector<Matrix4> inverse_bind) {
    Mesh mesh;
    mesh.joints = {{0, 0}, {1, 0}, {2, 0}};
    mesh.bones = {0, 1, 1, 2};
    mesh.joint_offsets = {{0, 0}, {1, 0}, {1, 0}};
    mesh.inverse_bind = std::move(inverse_bind);
    return mesh;
}

struct Poses {
    std::vector<std::vector<float>> angles;
    std::vector<std::vector<float>> scales;
    std::vector<std::vector<Vector<3, float>>> offsets;

    // One joint per pose: angle a, scale s and offset (o, -o, 2o).
    void add(float a, float s, float o) {
        angles.push_back({a});
        scales.push_back({s});
        offsets.push_back({{o, -o, 2 * o}});
    }
    PoseBlend blend(PoseBlend which, PoseScratch& scratch) {
        return blend_poses(which, angles, scales, offsets, scratch);
    }
};

}  // namespace

TEST(PoseBlend, EarlierAngleTakesTheShortWayAndKeepsIt) {
    Poses poses;
    poses.add(0.1f, 1.0f, 0.0f);
    poses.add(6.2f, 1.0f, 0.0f);
    PoseScratch scratch = make_pose_scratch(poses.angles);
    ASSERT_EQ(scratch.angles.size(), 1u);
    poses.blend({1, 0, 0.5f}, scratch);
    EXPECT_NEAR(poses.angles[0][0], 6.38319f, 1e-5f);  // written back into the stored pose
    EXPECT_EQ(poses.angles[0][0], 0.1f + 6.2831855f);
    EXPECT_NEAR(scratch.angles[0], 6.29159f, 1e-5f);
    EXPECT_EQ(poses.angles[1][0], 6.2f);  // the later pose is never moved

    // The other way round the earlier angle goes down a turn.
    poses.angles = {{6.2f}, {0.1f}};
    poses.blend({1, 0, 0.5f}, scratch);
    EXPECT_NEAR(poses.angles[0][0], 6.2f - 6.2831855f, 1e-6f);
    EXPECT_NEAR(scratch.angles[0], (6.2f - 6.2831855f + 0.1f) / 2, 1e-6f);

    // Several turns apart, or at exactly half a turn, and with runaway values.
    EXPECT_NEAR(unwrap_angle(0.0f, 0.1f + 3 * 6.2831855f), 0.1f, 1e-5f);
    EXPECT_NEAR(unwrap_angle(0.0f, 0.1f - 5 * 6.2831855f), 0.1f, 1e-5f);
    EXPECT_EQ(unwrap_angle(1.0f, 1.0f), 1.0f);
    EXPECT_NEAR(unwrap_angle(0.0f, 0.1f - 1000 * 6.2831855f), 0.1f, 0.01f);
    EXPECT_TRUE(std::isfinite(unwrap_angle(1e30f, 0.0f)));  // ends, however far apart
    EXPECT_TRUE(std::isfinite(unwrap_angle(-3e38f, 3e38f)));
    EXPECT_EQ(unwrap_angle(NAN, 1.0f), 1.0f);  // nothing is closer to an undefined angle
}

TEST(PoseBlend, BlendsScalesAndOffsetsFromEarlierToLater) {
    Poses poses;
    poses.add(0.0f, 1.0f, 0.0f);
    poses.add(1.0f, 3.0f, 4.0f);
    poses.add(2.0f, 5.0f, 8.0f);
    PoseScratch scratch = make_pose_scratch(poses.angles);
    const PoseBlend used = poses.blend({2, 1, 0.25f}, scratch);
    EXPECT_EQ(used.later, 2);
    EXPECT_EQ(used.earlier, 1);
    EXPECT_FLOAT_EQ(scratch.angles[0], 1.25f);
    EXPECT_FLOAT_EQ(scratch.scales[0], 3.5f);
    EXPECT_FLOAT_EQ(scratch.offsets[0].x, 5.0f);
    EXPECT_FLOAT_EQ(scratch.offsets[0].y, -5.0f);
    EXPECT_FLOAT_EQ(scratch.offsets[0].z, 10.0f);

    // Indices wrap by whole multiples of the pose count.
    EXPECT_EQ(wrap_pose_index(-1, 3), 2);
    EXPECT_EQ(wrap_pose_index(3, 3), 0);
    EXPECT_EQ(wrap_pose_index(-4, 3), 2);
    EXPECT_EQ(wrap_pose_index(7, 3), 1);
    EXPECT_EQ(wrap_pose_index(INT_MIN, 3), 1);
    EXPECT_EQ(wrap_pose_index(INT_MAX, 1), 0);
    const PoseBlend wrapped = poses.blend({-1, 3, 1.0f}, scratch);
    EXPECT_EQ(wrapped.later, 2);
    EXPECT_EQ(wrapped.earlier, 0);
    EXPECT_EQ(scratch.scales[0], 5.0f);

    // A record without pose keys draws pose 0.
    const Animation keyless;
    poses.blend(keyless.pose_at(12.0f), scratch);
    EXPECT_EQ(scratch.angles[0], 0.0f);
    EXPECT_EQ(scratch.scales[0], 1.0f);
    EXPECT_EQ(scratch.offsets[0].x, 0.0f);
}

TEST(PoseBlend, MissingJointsAndPosesRest) {
    Poses poses;
    poses.angles = {{0.5f, 0.5f}, {1.5f}};
    poses.scales = {{2.0f, 2.0f}};  // pose 1 has no scales at all
    poses.offsets = {{{1, 1, 1}, {1, 1, 1}}, {{3, 3, 3}}};
    PoseScratch scratch = make_pose_scratch(poses.angles);
    ASSERT_EQ(scratch.angles.size(), 2u);
    poses.blend({1, 0, 0.5f}, scratch);
    EXPECT_FLOAT_EQ(scratch.angles[0], 1.0f);
    EXPECT_FLOAT_EQ(scratch.angles[1], 0.25f);  // pose 1 lacks joint 1: angle 0 there
    EXPECT_FLOAT_EQ(scratch.scales[0], 1.5f);
    EXPECT_FLOAT_EQ(scratch.scales[1], 1.5f);
    EXPECT_FLOAT_EQ(scratch.offsets[0].x, 2.0f);
    EXPECT_FLOAT_EQ(scratch.offsets[1].x, 0.5f);

    // No poses: every joint rests and nothing is written.
    std::vector<std::vector<float>> no_angles, no_scales;
    std::vector<std::vector<Vector<3, float>>> no_offsets;
    scratch.angles = {9.0f, 9.0f};
    const PoseBlend used = blend_poses({5, -2, 0.5f}, no_angles, no_scales, no_offsets, scratch);
    EXPECT_EQ(used.later, 0);
    EXPECT_EQ(used.earlier, 0);
    EXPECT_EQ(scratch.angles[0], 0.0f);
    EXPECT_EQ(scratch.scales[1], 1.0f);
    EXPECT_TRUE(make_pose_scratch(no_angles).angles.empty());
}

TEST(PoseBlend, FeedsTheJointMatricesOfALayerDraw) {
    // Two bones along x; pose 1 turns joint 1 a quarter turn. Halfway there
    // the chain stands at an eighth of a turn.
    const Mesh mesh =
        chain_mesh({Matrix4(), Matrix4::translation({-1, 0, 0, 1}), Matrix4::translation({-2, 0, 0, 1})});
    std::vector<std::vector<float>> angles{{0, 0, 0}, {0, 1.5707964f, 0}};
    const std::vector<std::vector<float>> scales{{1, 1, 1}, {1, 1, 1}};
    const std::vector<std::vector<Vector<3, float>>> offsets(2, std::vector<Vector<3, float>>(3));
    PoseScratch scratch = make_pose_scratch(angles);
    std::vector<Matrix4> joint_matrices(3);
    std::vector<Vector<2, float>> posed_joints = mesh.joints;
    blend_poses({1, 0, 0.5f}, angles, scales, offsets, scratch);
    compute_joint_matrices(joint_matrices, posed_joints, mesh.bones, mesh.joint_offsets, scratch.angles,
                           scratch.scales, scratch.offsets, mesh.inverse_bind, 1.0f);
    const float diagonal = std::sqrt(0.5f);
    EXPECT_NEAR(posed_joints[1].x, diagonal, 1e-5f);
    EXPECT_NEAR(posed_joints[1].y, diagonal, 1e-5f);
    EXPECT_NEAR(posed_joints[2].x, 2 * diagonal, 1e-5f);
    EXPECT_NEAR(posed_joints[2].y, 2 * diagonal, 1e-5f);
}

TEST(PoseBlend, DrawCpuWorkAllocatesNothing) {
    std::vector<std::vector<float>> angles{{0.1f, 0.2f, 0.3f}, {6.2f, -3.0f, 1.0f}};
    const std::vector<std::vector<float>> scales{{1, 1, 1}, {2, 2, 2}};
    const std::vector<std::vector<Vector<3, float>>> offsets(2, std::vector<Vector<3, float>>(3));
    const Mesh mesh = chain_mesh(std::vector<Matrix4>(3));
    std::vector<Matrix4> joint_matrices(3);
    std::vector<Vector<2, float>> posed_joints(3);
    Animation animation;
    animation.add_pose_key(0, 0, 0, 0);
    animation.add_pose_key(1, 0, 0, 4);
    animation.add_position_key(1, 2, 3, 2);
    animation.set_pivot(0.5f, {0.5f, 0.5f});
    PoseScratch scratch = make_pose_scratch(angles);

    const long before = allocations.load();
    for (float t = 0.0f; t < 8.0f; t += 0.5f) {
        const Matrix4 object_to_world = animation.transform_at(t);
        blend_poses(animation.pose_at(t), angles, scales, offsets, scratch);
        std::copy(mesh.joints.begin(), mesh.joints.end(), posed_joints.begin());
        compute_joint_matrices(joint_matrices, posed_joints, mesh.bones, mesh.joint_offsets, scratch.angles,
                               scratch.scales, scratch.offsets, mesh.inverse_bind, 0.5f);
        EXPECT_EQ(object_to_world.at(4, 4), 1.0f);
    }
    EXPECT_EQ(allocations.load(), before);
}
