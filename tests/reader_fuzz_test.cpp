// Seeded random damage to valid mesh, pose and direction files: truncations,
// byte flips and numbers swapped for hostile ones. Every damaged file must
// read without a crash, leave arrays whose indices stay inside each other,
// and survive a layer draw's CPU work. Built with the sanitizers in CI.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <iterator>
#include <random>

#include "assets/skeleton.h"
#include "demo/direction_reader.h"
#include "demo/pose_blend.h"
#include "support/files.h"
#include "support/log_capture.h"

namespace {

// Rounds per test; each rewrites and rereads one or two files, so this sets both tests' run time.
constexpr int kRounds = 3000;

// Replacement tokens around the 32-bit integer limits, past float range (1e39) and near its
// smallest denormal (1e-45), with odd signs, hex, and lone punctuation that can start a number.
const char* const kHostileNumbers[] = {"-1", "0", "2147483647", "-2147483648", "99999999999", "1e39",
                                       "1e-45", "3", "65537", "-0", "+7", "1e30", ".", "-", "0x10"};

// Removing the old file first: truncating one makes ext4 flush it, which
// costs more than the read being tested.
std::string rewrite(const std::string& path, const std::string& text) {
    std::filesystem::remove(path);
    return write_file(path, text);
}

// Applies one to three random damages to a copy; pick(n) draws uniformly from 0 to n-1, so a fixed
// generator seed gives the same damaged files on each run.
std::string damaged(const std::string& original, std::mt19937& random) {
    std::string text = original;
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    const int kinds = 4;
    const int rounds = 1 + static_cast<int>(pick(3));
    // The loop stops once the text is empty, since pick(text.size()) would then draw from the
    // whole size_t range.
    for (int r = 0; r < rounds && !text.empty(); ++r) {
        switch (pick(kinds)) {
            case 0:  // cut short
                // pick(size + 1) allows every length from 0 to the full size, so a cut may leave
                // the text unchanged.
                text.resize(pick(text.size() + 1));
                break;
            case 1: {  // a byte replaced, often by one that still looks like part of a number
                const char alphabet[] = "0123456789-+.e \n\t\rx";
                const std::size_t at = pick(text.size());
                // One replacement in four is any byte value; sizeof alphabet - 1 leaves out the
                // string's terminating null.
                text[at] = pick(4) == 0 ? static_cast<char>(pick(256)) : alphabet[pick(sizeof alphabet - 1)];
                break;
            }
            case 2: {  // a token replaced by a hostile number
                // Widens the pick to the whitespace-free run around it, and a picked space selects
                // the token just before it. In 'ab c' a pick of 2 replaces 'ab'; with no token
                // there, the number is inserted.
                std::size_t at = pick(text.size());
                while (at > 0 && !std::isspace(static_cast<unsigned char>(text[at - 1]))) --at;
                std::size_t end = at;
                while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
                text.replace(at, end - at, kHostileNumbers[pick(std::size(kHostileNumbers))]);
                break;
            }
            default: {  // a span deleted
                const std::size_t at = pick(text.size());
                // erase stops at the end of the text, so 1 to 16 bytes go, fewer near the end.
                text.erase(at, pick(16) + 1);
                break;
            }
        }
    }
    return text;
}

// One layer as the reads fill it, plus what a draw's CPU work writes: posed joints and one matrix
// per joint.
struct Layer {
    Mesh mesh;
    std::vector<Vector<2, float>> posed_joints;
    std::vector<Matrix4> joint_matrices;
    std::vector<std::vector<float>> pose_angles;
    std::vector<std::vector<float>> pose_scales;
    std::vector<std::vector<Vector<3, float>>> pose_offsets;
};

// Checks that every index stays inside the array it indexes and that per-vertex arrays share one
// length. Triangles and bones must come in whole groups of three and two, and the bind-pose arrays
// must hold one entry per joint.
testing::AssertionResult mesh_is_consistent(const Mesh& mesh) {
    const std::size_t v = mesh.vertices.size(), j = mesh.joints.size();
    if (mesh.weights.size() != v || mesh.joint_ids.size() != v) return testing::AssertionFailure() << "vertex arrays";
    if (mesh.triangles.size() % 3 != 0) return testing::AssertionFailure() << "partial triangle";
    for (std::uint32_t i : mesh.triangles)
        if (i >= v) return testing::AssertionFailure() << "vertex index " << i;
    if (mesh.bones.size() % 2 != 0) return testing::AssertionFailure() << "partial bone";
    for (std::uint32_t b : mesh.bones)
        if (b >= j) return testing::AssertionFailure() << "bone joint " << b;
    // Without joints no id is valid: each is 0 with weight 0 (and the layer is refused).
    for (std::size_t i = 0; i < v; ++i) {
        const Vector<4, int>& ids = mesh.joint_ids[i];
        const Vector<4, float>& w = mesh.weights[i];
        for (int id : {ids.x, ids.y, ids.z, ids.w})
            if (id < 0 || (j > 0 && static_cast<std::size_t>(id) >= j) || (j == 0 && id != 0))
                return testing::AssertionFailure() << "joint id " << id;
        if (j == 0 && (w.x != 0 || w.y != 0 || w.z != 0 || w.w != 0)) return testing::AssertionFailure() << "weight";
    }
    if (mesh.joint_offsets.size() != j || mesh.inverse_bind.size() != j)
        return testing::AssertionFailure() << "bind pose";
    return testing::AssertionSuccess();
}

// Requires at least one pose, equal lengths across the three lists, and each pose sized like the
// first; the joint count is not compared with the mesh.
testing::AssertionResult poses_are_consistent(const Layer& layer) {
    const std::size_t p = layer.pose_angles.size();
    if (p == 0) return testing::AssertionFailure() << "no pose";
    if (layer.pose_scales.size() != p || layer.pose_offsets.size() != p)
        return testing::AssertionFailure() << "pose lists";
    const std::size_t j = layer.pose_angles[0].size();
    for (std::size_t i = 0; i < p; ++i)
        if (layer.pose_angles[i].size() != j || layer.pose_scales[i].size() != j || layer.pose_offsets[i].size() != j)
            return testing::AssertionFailure() << "pose " << i << " joints";
    return testing::AssertionSuccess();
}

// A read is reported exactly when it was not complete.
testing::AssertionResult reported_when_bad(ReadStatus status, const std::string& log, const std::string& file) {
    // An incomplete read passes only when the log holds an error line and the file's name in
    // quotes; a complete read passes whatever was logged.
    const bool reported = log.find(") ERROR: ") != std::string::npos && log.find("'" + file + "'") != std::string::npos;
    if (status != ReadStatus::complete && !reported)
        return testing::AssertionFailure() << "unreported failure: " << log;
    return testing::AssertionSuccess();
}

}  // namespace

TEST(ReaderFuzz, DamagedMeshAndPoseFilesReadSafelyAndPose) {
    const std::string mesh_text = read_file(test_data("skeleton/chain.luu"));
    const std::string pose_text = read_file(test_data("skeleton/chain.ele"));
    ASSERT_FALSE(mesh_text.empty());
    ASSERT_FALSE(pose_text.empty());
    // A fixed seed makes every round reproducible, and SCOPED_TRACE names the round of a failing
    // file.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> pose_index(-5, 5);
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string mesh_file = rewrite("fuzz.luu", damaged(mesh_text, random));
        const std::string pose_file = rewrite("fuzz.ele", damaged(pose_text, random));
        Layer layer;
        LogCapture log;
        MeshRead read = load_mesh_file(mesh_file);
        ASSERT_TRUE(reported_when_bad(read.status, log.text(), mesh_file));
        // Consistency is required even after a failed read, because the draw below uses the mesh
        // arrays either way.
        ASSERT_TRUE(mesh_is_consistent(read.mesh)) << read_file(mesh_file);
        layer.mesh = std::move(read.mesh);
        log.clear();
        const ReadStatus pose_status =
            load_pose_file(pose_file, layer.pose_angles, layer.pose_scales, layer.pose_offsets);
        ASSERT_TRUE(reported_when_bad(pose_status, log.text(), pose_file));
        ASSERT_TRUE(poses_are_consistent(layer)) << read_file(pose_file);

        // The CPU half of two draws, with pose indices anywhere.
        layer.joint_matrices.assign(layer.mesh.joints.size(), Matrix4());
        PoseScratch scratch = make_pose_scratch(layer.pose_angles);
        for (int draw = 0; draw < 2; ++draw) {
            blend_poses({pose_index(random), pose_index(random), 0.5f}, layer.pose_angles, layer.pose_scales,
                        layer.pose_offsets, scratch);
            // Reset from the mesh's joints before each draw, so both draws start from the same
            // input.
            layer.posed_joints = layer.mesh.joints;
            compute_joint_matrices(layer.joint_matrices, layer.posed_joints, layer.mesh.bones, layer.mesh.joint_offsets,
                                   scratch.angles, scratch.scales, scratch.offsets, layer.mesh.inverse_bind, 0.75f);
        }
    }
}

// Each damaged direction file must give one animation per entry. Every animation must then
// evaluate without a crash at times before the start, at zero and far past its end.
TEST(ReaderFuzz, DamagedDirectionFilesReadSafelyAndEvaluate) {
    const std::string direction_text = read_file(test_data("direction/sample"));
    ASSERT_FALSE(direction_text.empty());
    std::mt19937 random(19970601);
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string file = rewrite("fuzz_direction", damaged(direction_text, random));
        std::vector<Animation> animations;
        std::vector<DirectionEntry> entries;
        LogCapture log;
        const ReadStatus status = read_direction_file(file, animations, entries);
        ASSERT_TRUE(reported_when_bad(status, log.text(), file));
        ASSERT_EQ(animations.size(), entries.size());
        for (std::size_t i = 0; i < animations.size(); ++i) {
            // Only a complete read must name every entry; after a failed one an entry may be
            // nameless.
            ASSERT_TRUE(status != ReadStatus::complete || !entries[i].name.empty());
            Animation& animation = animations[i];
            animation.setup_camera(0.5625f);
            // The results are discarded; a run passes when evaluation finishes at each time, 1e9
            // included.
            for (float t : {-1.0f, 0.0f, 3.0f, 5.0f, 1e9f}) {
                (void)animation.pose_at(t);
                (void)animation.transform_at(t);
                (void)camera_to_clip(animation, t);
            }
        }
    }
}
