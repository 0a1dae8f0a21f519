// The CPU work of one layer draw for a 32-joint skeleton: the animation's
// object-to-world matrix, the pose blend and the joint matrices, together
// and one by one. None of it may allocate.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "assets/skeleton.h"
#include "demo/animation.h"
#include "demo/pose_blend.h"

namespace {

// Joint count for the fixture; with parent (j - 1) / 2, joints 16 to 31 are the leaves.
constexpr int kJoints = 32;
constexpr int kPoses = 6;

// A binary tree of joints (parent of j is (j - 1) / 2), so parents come
// before children, with its bind pose, six poses and a busy animation.
struct LayerFixture {
    // Holds the bind joints, their offsets from the parent, the (parent, child) bone pairs and one
    // inverse bind matrix per joint, all filled by the constructor.
    Mesh mesh;
    // Refilled from mesh.joints at the start of every pose(), so each call starts from the same
    // joints whatever the call before left there.
    std::vector<Vector<2, float>> posed_joints;
    std::vector<Matrix4> joint_matrices;
    // One inner vector per pose, each with kJoints entries; the same holds for pose_scales and
    // pose_offsets.
    std::vector<std::vector<float>> pose_angles;
    std::vector<std::vector<float>> pose_scales;
    std::vector<std::vector<Vector<3, float>>> pose_offsets;
    Animation animation;
    // Built from pose_angles; blend() writes its angles, scales and offsets and pose() reads them,
    // so blend() has to run before the first pose().
    PoseScratch scratch;
    float aspect = 0.75f;

    LayerFixture() {
        // Fixed seed, so every run builds the same skeleton, poses and keys.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        std::vector<Vector<2, float>>& joints = mesh.joints;
        std::vector<Vector<2, float>>& joint_offsets = mesh.joint_offsets;
        joints.resize(kJoints);
        // Each coordinate is 0.5 plus up to 0.4 either way, so joints stay in 0.1 to 0.9.
        for (auto& joint : joints) joint = {0.5f + 0.4f * unit(random), 0.5f + 0.4f * unit(random)};
        joint_offsets.assign(kJoints, {});
        std::vector<Matrix4> rest(kJoints);
        rest[0] = Matrix4::translation({joints[0].x, joints[0].y, 0, 1});
        // The parent index is always below the child (child 5 has parent 2; children 1 and 2 have
        // parent 0), so rest[parent] is already built when the child needs it.
        for (std::uint32_t child = 1; child < kJoints; ++child) {
            const std::uint32_t parent = (child - 1) / 2;
            // Bones go in as flat pairs, parent then child: 31 pairs for 32 joints.
            mesh.bones.push_back(parent);
            mesh.bones.push_back(child);
            joint_offsets[child] = {joints[child].x - joints[parent].x, joints[child].y - joints[parent].y};
            rest[child] = rest[parent] * Matrix4::translation({joint_offsets[child].x, joint_offsets[child].y, 0, 1});
        }
        // One inverse per rest matrix, in joint order.
        for (const Matrix4& m : rest) mesh.inverse_bind.push_back(inverse(m));
        joint_matrices.assign(kJoints, Matrix4());
        posed_joints = joints;
        for (int p = 0; p < kPoses; ++p) {
            pose_angles.emplace_back();
            pose_scales.emplace_back();
            pose_offsets.emplace_back();
            for (int j = 0; j < kJoints; ++j) {
                // Angles in -3 to 3, scales in 0.8 to 1.2, offsets up to 0.05 in x and y with z
                // zero.
                pose_angles.back().push_back(3.0f * unit(random));
                pose_scales.back().push_back(1.0f + 0.2f * unit(random));
                pose_offsets.back().push_back({0.05f * unit(random), 0.05f * unit(random), 0.0f});
            }
        }
        scratch = make_pose_scratch(pose_angles);
        // 64 keys at times 0 to 63, matching the range next_time wraps over.
        for (int k = 0; k < 64; ++k) {
            const float time = static_cast<float>(k);
            animation.add_position_key(unit(random), unit(random), 0.0f, time);
            // The pose index cycles through -2 to 6, once every nine keys.
            animation.add_pose_key(k % 9 - 2, 0, 0.0f, time);
            animation.rotation.add_key(unit(random), time);
            animation.scale.add_key(1.0f + 0.5f * unit(random), time);
        }
        animation.set_pivot(aspect, mesh.joints[0]);
    }

    void blend(float t) { blend_poses(animation.pose_at(t), pose_angles, pose_scales, pose_offsets, scratch); }
    void pose() {
        std::copy(mesh.joints.begin(), mesh.joints.end(), posed_joints.begin());
        compute_joint_matrices(joint_matrices, posed_joints, mesh.bones, mesh.joint_offsets, scratch.angles,
                               scratch.scales, scratch.offsets, mesh.inverse_bind, aspect);
    }
};

// Demo time walking through the keys, as frames do.
float next_time(float& t) {
    // A step of 0.37 lands each frame at a different spot between keys; past 64 it wraps, so 63.9
    // becomes 0.27.
    t += 0.37f;
    if (t > 64.0f) t -= 64.0f;
    return t;
}

// All three steps in the order a draw makes them, each fed the same time.
void BM_LayerDrawCpu(benchmark::State& state) {
    LayerFixture layer;
    float t = 0.0f;
    for (auto _ : state) {
        const float now = next_time(t);
        Matrix4 object_to_world = layer.animation.transform_at(now);
        benchmark::DoNotOptimize(object_to_world);
        layer.blend(now);
        layer.pose();
        benchmark::DoNotOptimize(layer.joint_matrices.data());
        // Makes the writes into joint_matrices and scratch count as used, so they are not dropped.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LayerDrawCpu);

void BM_TransformAt(benchmark::State& state) {
    LayerFixture layer;
    float t = 0.0f;
    for (auto _ : state) {
        Matrix4 object_to_world = layer.animation.transform_at(next_time(t));
        benchmark::DoNotOptimize(object_to_world);
    }
}
BENCHMARK(BM_TransformAt);

void BM_PoseBlend(benchmark::State& state) {
    LayerFixture layer;
    float t = 0.0f;
    for (auto _ : state) {
        layer.blend(next_time(t));
        benchmark::DoNotOptimize(layer.scratch.angles.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PoseBlend);

void BM_ComputeJointMatrices(benchmark::State& state) {
    LayerFixture layer;
    // One blend at a fixed time fills scratch, so the loop times only the joint matrices.
    layer.blend(3.5f);
    for (auto _ : state) {
        layer.pose();
        benchmark::DoNotOptimize(layer.joint_matrices.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ComputeJointMatrices);

}  // namespace
