// Mesh and pose readers, the bind pose and posing a skeleton.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "assets/skeleton.h"
#include "support/files.h"
#include "support/log_capture.h"

namespace {

// Pi radians. The tests use half of it, a quarter turn, so that turned points land on the axes
// within the default tolerance.
constexpr float kHalfTurn = std::numbers::pi_v<float>;

// The members a layer hands to the pose reader.
struct Poses {
    // One inner vector per pose, each with one value per joint. Scales and offsets use the same
    // layout.
    std::vector<std::vector<float>> angles;
    std::vector<std::vector<float>> scales;
    std::vector<std::vector<Vector<3, float>>> offsets;

    // Each load leaves only the new file's poses, as the reloads below show when the pose count
    // drops from 2 to 1.
    ReadStatus load(const std::string& file) { return load_pose_file(file, angles, scales, offsets); }
};

// A skeleton posed the way a layer draw does it: rest positions in, one pose.
struct Posed {
    std::vector<Matrix4> joint_matrices;
    // Starts as a copy of the rest joint positions. compute_joint_matrices leaves the root's entry
    // as given and overwrites the entries of joints reached by bones with their posed positions.
    std::vector<Vector<2, float>> posed_joints;

    Posed(const Mesh& mesh, const std::vector<float>& angles, const std::vector<float>& scales,
          const std::vector<Vector<3, float>>& offsets, float aspect)
        : joint_matrices(mesh.joints.size()), posed_joints(mesh.joints) {
        compute_joint_matrices(joint_matrices, posed_joints, mesh.bones, mesh.joint_offsets, angles, scales, offsets,
                               mesh.inverse_bind, aspect);
    }
};

// The tolerance defaults to 1e-5. Callers pass 0 where the reader must give the value exactly.
void expect_point(Vector<2, float> p, float x, float y, float tolerance = 1e-5f) {
    EXPECT_NEAR(p.x, x, tolerance);
    EXPECT_NEAR(p.y, y, tolerance);
}

void expect_matrix(const Matrix4& actual, const Matrix4& expected, float tolerance = 1e-5f) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual.elements[i], expected.elements[i], tolerance) << "element " << i;
}

// Treats the point as (x, y, 0, 1) so the matrix's translation applies, then drops z and w. This
// is how the tests move a vertex that rests on a joint.
Vector<2, float> transform(const Matrix4& m, Vector<2, float> p) {
    const Vector<4, float> r = m * Vector<4, float>(p.x, p.y, 0.0f, 1.0f);
    return {r.x, r.y};
}

// The fields, as these tests read them, are: image path, vertex count, triangle count, joint count
// followed by an x and y per joint, and bone count followed by a parent and child index per bone.
const std::string kChainMesh =
    "img.png 0 0 3  0 0  1 0  2 0  2  0 1  1 2";  // three joints along x, bones 0-1 and 1-2

}  // namespace

// The bind pose is derived, not read. Each joint offset is the joint's position minus its
// parent's, so joint 2 at (2, 0) under joint 1 at (1, 0) gets (1, 0) and the root gets zero. Each
// inverse bind matrix translates by the joint's negated rest position.
TEST(MeshFile, ReadsEveryRecordAndDerivesTheBindPose) {
    LogCapture log;
    const std::string file = test_data("skeleton/chain.luu");
    const MeshRead read = load_mesh_file(file);
    EXPECT_EQ(read.status, ReadStatus::complete);
    EXPECT_EQ(log.text(), "loaded '" + file + "'!\n");
    const Mesh& mesh = read.mesh;
    EXPECT_EQ(mesh.image_path, "images/chain.png");
    ASSERT_EQ(mesh.vertices.size(), 4u);
    ASSERT_EQ(mesh.weights.size(), 4u);
    ASSERT_EQ(mesh.joint_ids.size(), 4u);
    expect_point(mesh.vertices[1], 2.0f, -0.5f, 0.0f);
    // Vertex 1 splits its weight evenly between joints 1 and 2.
    EXPECT_EQ(mesh.weights[1].x, 0.5f);
    EXPECT_EQ(mesh.weights[1].y, 0.5f);
    EXPECT_EQ(mesh.joint_ids[1].x, 1);
    EXPECT_EQ(mesh.joint_ids[1].y, 2);
    EXPECT_EQ(mesh.triangles, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(mesh.bones, (std::vector<std::uint32_t>{0, 1, 1, 2}));
    ASSERT_EQ(mesh.joints.size(), 3u);
    expect_point(mesh.joints[2], 2.0f, 0.0f, 0.0f);
    ASSERT_EQ(mesh.joint_offsets.size(), 3u);
    expect_point(mesh.joint_offsets[0], 0.0f, 0.0f, 0.0f);
    expect_point(mesh.joint_offsets[2], 1.0f, 0.0f, 0.0f);
    ASSERT_EQ(mesh.inverse_bind.size(), 3u);
    for (int j = 0; j < 3; ++j)
        expect_matrix(mesh.inverse_bind[j], Matrix4::translation({-static_cast<float>(j), 0.0f, 0.0f, 1.0f}), 0.0f);
}

// Spaces, tabs, newlines and CRLF line ends are all just separators, so the same tokens laid out
// differently must give equal meshes.
TEST(MeshFile, EmptyMeshAndLayoutDoNotMatter) {
    LogCapture quiet;
    const MeshRead read = load_mesh_file(write_file("empty.luu", "img.png 0 0 0 0"));
    EXPECT_EQ(read.status, ReadStatus::complete);
    const Mesh& empty = read.mesh;
    EXPECT_EQ(empty.image_path, "img.png");
    EXPECT_TRUE(empty.vertices.empty() && empty.weights.empty() && empty.joint_ids.empty() && empty.triangles.empty());
    EXPECT_TRUE(empty.joints.empty() && empty.bones.empty() && empty.joint_offsets.empty() &&
                empty.inverse_bind.empty());

    // The same mesh on one line, with tabs and CRLF line ends, reads the same.
    const std::string lines = read_file(test_data("skeleton/chain.luu"));
    std::string one_line;
    // Turns every newline into a space, putting the whole file on one line.
    for (char c : lines) one_line += (c == '\n') ? ' ' : c;
    std::string crlf_tabs;
    for (char c : lines) {
        // Each line end becomes CRLF and each space a tab.
        if (c == '\n') crlf_tabs += "\r\n";
        else crlf_tabs += (c == ' ') ? '\t' : c;
    }
    const MeshRead laid_out_read = load_mesh_file(test_data("skeleton/chain.luu"));
    const MeshRead flat = load_mesh_file(write_file("flat.luu", one_line));
    const MeshRead odd = load_mesh_file(write_file("odd.luu", crlf_tabs));
    EXPECT_EQ(laid_out_read.status, ReadStatus::complete);
    EXPECT_EQ(flat.status, ReadStatus::complete);
    EXPECT_EQ(odd.status, ReadStatus::complete);
    const Mesh& laid_out = laid_out_read.mesh;
    for (const Mesh* other : {&flat.mesh, &odd.mesh}) {
        EXPECT_EQ(other->image_path, laid_out.image_path);
        ASSERT_EQ(other->vertices.size(), laid_out.vertices.size());
        for (std::size_t v = 0; v < laid_out.vertices.size(); ++v) {
            EXPECT_EQ(other->vertices[v].x, laid_out.vertices[v].x);
            EXPECT_EQ(other->vertices[v].y, laid_out.vertices[v].y);
            EXPECT_EQ(other->weights[v].y, laid_out.weights[v].y);
            EXPECT_EQ(other->joint_ids[v].y, laid_out.joint_ids[v].y);
        }
        EXPECT_EQ(other->triangles, laid_out.triangles);
        EXPECT_EQ(other->bones, laid_out.bones);
        ASSERT_EQ(other->joints.size(), laid_out.joints.size());
    }
}

// A pose file gives a pose count and a joint count, then five numbers per joint: angle, scale and
// offset x, y, z. A pose count of 0 gives one rest pose, with angle 0, scale 1 and a zero offset
// for every joint.
TEST(PoseFile, ReadsPosesAndFillsTheRestPose) {
    LogCapture log;
    Poses poses;
    const std::string file = test_data("skeleton/chain.ele");
    EXPECT_EQ(poses.load(file), ReadStatus::complete);
    EXPECT_EQ(log.text(), "loaded '" + file + "'!\n");
    ASSERT_EQ(poses.angles.size(), 2u);
    ASSERT_EQ(poses.scales.size(), 2u);
    ASSERT_EQ(poses.offsets.size(), 2u);
    ASSERT_EQ(poses.angles[1].size(), 3u);
    EXPECT_EQ(poses.angles[1][1], 1.5707964f);
    EXPECT_EQ(poses.scales[1][2], 1.5f);
    EXPECT_EQ(poses.offsets[1][2].x, 0.25f);
    EXPECT_EQ(poses.offsets[1][2].y, -0.5f);

    // "0 0": one rest pose of two joints.
    EXPECT_EQ(poses.load(write_file("rest.ele", "0 0")), ReadStatus::complete);
    ASSERT_EQ(poses.angles.size(), 1u);
    EXPECT_EQ(poses.angles[0], (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(poses.scales[0], (std::vector<float>{1.0f, 1.0f}));
    ASSERT_EQ(poses.offsets[0].size(), 2u);
    for (const auto& o : poses.offsets[0]) EXPECT_TRUE(o.x == 0.0f && o.y == 0.0f && o.z == 0.0f);

    // A joint count of 0 means 2 for stored poses too; "0 5" is a rest pose of 5.
    EXPECT_EQ(poses.load(write_file("two.ele", "1 0  0.5 2 0 0 0  -0.5 3 0 0 1e-1")), ReadStatus::complete);
    ASSERT_EQ(poses.angles.size(), 1u);
    EXPECT_EQ(poses.angles[0], (std::vector<float>{0.5f, -0.5f}));
    EXPECT_EQ(poses.offsets[0][1].z, 0.1f);
    EXPECT_EQ(poses.load(write_file("five.ele", "0 5")), ReadStatus::complete);
    EXPECT_EQ(poses.scales[0], (std::vector<float>(5, 1.0f)));
}

// A missing file is not a partial read. The mesh stays fully empty, and the poses fall back to the
// same single rest pose of 2 joints that "0 0" gives.
TEST(SkeletonFiles, MissingFilesAreReportedAndReadAsEmpty) {
    LogCapture log;
    const MeshRead read = load_mesh_file("no/such.luu");
    EXPECT_EQ(read.status, ReadStatus::missing);
    EXPECT_TRUE(read.mesh.image_path.empty() && read.mesh.vertices.empty() && read.mesh.joints.empty() &&
                read.mesh.inverse_bind.empty());
    Poses poses;
    EXPECT_EQ(poses.load("no/such.ele"), ReadStatus::missing);
    ASSERT_EQ(poses.angles.size(), 1u);
    EXPECT_EQ(poses.angles[0], (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(poses.scales[0], (std::vector<float>{1.0f, 1.0f}));
    // Said once each, and never followed by "loaded".
    EXPECT_EQ(log.text(),
              "ORVANE (skeleton) ERROR: Mesh file 'no/such.luu' couldn't be read (no such file); the mesh is empty.\n"
              "ORVANE (skeleton) ERROR: Pose file 'no/such.ele' couldn't be read (no such file); using one rest pose "
              "of 2 joints.\n");
}

// Each case ends in status partial, one error line and then the loaded line. Every array keeps
// only the records read whole before the fault. In the second case, vertex 0 reads as x 0, y 0 and
// four weight and joint pairs, the triangle count is 0 and the joint count 2. Joint 0 is (0, 0),
// and joint 1 fails at 'zwei', so one vertex and one joint are kept.
TEST(MeshFile, BadFilesStopAtTheFaultAndKeepWholeRecords) {
    struct Case {
        const char* text;
        const char* message;
        std::size_t vertices, indices, joints, bones;
    };
    const Case cases[] = {
        {"img 2\n0.0 0.0 1.0 0 0.0 0 0.0 0 0.0 0\n1.0 1.0 1.0",
         "Mesh file 'bad.luu' line 3: expected joint index 0 of vertex 1, found the end of the file.", 1, 0, 0, 0},
        {"img 1 0 0 1 0 0 0 0 0 0 0 0 2 0 0\n0.5 zwei 1 0",
         "Mesh file 'bad.luu' line 2: expected y of joint 1, found 'zwei'.", 1, 0, 1, 0},
        {"img 99\n0 0\n", "Mesh file 'bad.luu' line 1: expected a vertex count from 0 to 0, found '99'.", 0, 0, 0, 0},
        {"img -1 0 0 0", "Mesh file 'bad.luu' line 1: expected a vertex count from 0 to 0, found '-1'.", 0, 0, 0, 0},
        {"img 1.5 0 0 0", "Mesh file 'bad.luu' line 1: expected a vertex count from 0 to 0, found '1.5'.", 0, 0, 0, 0},
        {"img 1 0 0 1 0 0 0 0 0 0 0  2 0 0 0  0 0 1", 
         "Mesh file 'bad.luu' line 1: expected vertex index 2 of triangle 1 (the mesh has 1 vertices), found '1'.",
         1, 3, 0, 0},
        {"img 0 0 3 0 0 1 0 2 0 2 0 1 1 3",
         "Mesh file 'bad.luu' line 1: expected the child joint of bone 1 (the skeleton has 3 joints), found '3'.",
         0, 0, 3, 1},
        {"img 0 0 3 0 0 1 0 2 0 2 0 1 -1 2",
         "Mesh file 'bad.luu' line 1: expected the parent joint of bone 1 (the skeleton has 3 joints), found '-1'.",
         0, 0, 3, 1},
        {"img 0 0 1 inf 0 0", "Mesh file 'bad.luu' line 1: expected x of joint 0, found 'inf'.", 0, 0, 0, 0},
        {"", "Mesh file 'bad.luu' line 1: expected the image path, found the end of the file.", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LogCapture log;
        const MeshRead read = load_mesh_file(write_file("bad.luu", c.text));
        // A fault after the header still counts as partial, and the log still ends with the loaded
        // line.
        EXPECT_EQ(read.status, ReadStatus::partial);
        EXPECT_EQ(log.text(), "ORVANE (skeleton) ERROR: " + std::string(c.message) + "\nloaded 'bad.luu'!\n");
        const Mesh& mesh = read.mesh;
        EXPECT_EQ(mesh.vertices.size(), c.vertices);
        EXPECT_EQ(mesh.weights.size(), c.vertices);
        EXPECT_EQ(mesh.joint_ids.size(), c.vertices);
        EXPECT_EQ(mesh.triangles.size(), c.indices);
        EXPECT_EQ(mesh.joints.size(), c.joints);
        EXPECT_EQ(mesh.joint_offsets.size(), c.joints);
        EXPECT_EQ(mesh.inverse_bind.size(), c.joints);
        // Bones are stored as two indices each, so one kept bone means two entries.
        EXPECT_EQ(mesh.bones.size(), 2 * c.bones);
    }

    // The bone kept before the fault still shapes the bind pose.
    Mesh kept;
    {
        LogCapture quiet;
        // Bone 0-1 is read whole before bone 1 fails on child 3.
        kept = load_mesh_file(write_file("bad.luu", "img 0 0 3 0 0 1 0 2 0 2 0 1 1 3")).mesh;
    }
    expect_point(kept.joint_offsets[1], 1.0f, 0.0f, 0.0f);
    // No kept bone reaches joint 2, so it keeps a zero offset and an identity inverse bind.
    expect_point(kept.joint_offsets[2], 0.0f, 0.0f, 0.0f);
    expect_matrix(kept.inverse_bind[1], Matrix4::translation({-1.0f, 0.0f, 0.0f, 1.0f}), 0.0f);
    expect_matrix(kept.inverse_bind[2], Matrix4(), 0.0f);
}

// The vertex 1 pairs are (0.25, 7), (0.25, 1), (0.5, -1) and (0, 0). Joints 7 and -1 lie outside
// the 3 joints, so both become joint 0 with weight 0. The message names the first and counts both,
// and the status stays complete. The remaining weight 0.25 is left as read, not rescaled.
TEST(MeshFile, StrayVertexJointIdsGetWeightZero) {
    LogCapture log;
    const MeshRead read = load_mesh_file(write_file(
        "stray.luu", "img 2\n0 0  0.5 0  0.5 2  0 0  0 0\n1 1  0.25 7  0.25 1  0.5 -1  0 0\n0\n3 0 0 1 0 2 0\n0"));
    EXPECT_EQ(read.status, ReadStatus::complete);
    EXPECT_EQ(log.text(),
              "ORVANE (skeleton) ERROR: Mesh file 'stray.luu': vertex 1 names joint 7 but the skeleton has 3 joints; "
              "2 such joint references get weight 0.\n"
              "loaded 'stray.luu'!\n");
    const Mesh& mesh = read.mesh;
    EXPECT_EQ(mesh.joint_ids[0].y, 2);
    EXPECT_EQ(mesh.weights[0].y, 0.5f);
    EXPECT_EQ(mesh.joint_ids[1].x, 0);
    EXPECT_EQ(mesh.weights[1].x, 0.0f);
    EXPECT_EQ(mesh.joint_ids[1].y, 1);
    EXPECT_EQ(mesh.weights[1].y, 0.25f);
    EXPECT_EQ(mesh.joint_ids[1].z, 0);
    EXPECT_EQ(mesh.weights[1].z, 0.0f);
}

// A bad count falls back to one rest pose. The pose count is read before the joint count, so "-1
// 3" gives 2 joints, not 3, while "99 3" has already read 3. A joint count above 65536 also falls
// back to 2.
TEST(PoseFile, BadFilesKeepThePosesRead) {
    struct Case {
        const char* text;
        const char* message;
        std::size_t poses, joints;
    };
    const Case cases[] = {
        {"2 2\n0.500 2.000 0.000 0.000 0.000\n0.250 3.000 0.000 0.000 0.000\n\n1.000 4.000 0.000 0.000 0.000\n1.000",
         "Pose file 'bad.ele' line 6: expected the scale of joint 1 in pose 1, found the end of the file.", 2, 2},
        {"-1 3", "Pose file 'bad.ele' line 1: expected a pose count of 0 or more, found '-1'.", 1, 2},
        {"99 3\n0 1 0 0 0",
         "Pose file 'bad.ele' line 1: expected a pose count from 0 to 0 for 3 joints, found '99'.", 1, 3},
        {"1 70000", "Pose file 'bad.ele' line 1: expected a joint count from 0 to 65536, found '70000'.", 1, 2},
        {"1 1 0 1 0 0 nan", "Pose file 'bad.ele' line 1: expected offset z of joint 0 in pose 0, found 'nan'.", 1, 1},
        {"", "Pose file 'bad.ele' line 1: expected a pose count of 0 or more, found the end of the file.", 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LogCapture log;
        Poses poses;
        EXPECT_EQ(poses.load(write_file("bad.ele", c.text)), ReadStatus::partial);
        EXPECT_EQ(log.text(), "ORVANE (skeleton) ERROR: " + std::string(c.message) + "\nloaded 'bad.ele'!\n");
        ASSERT_EQ(poses.angles.size(), c.poses);
        ASSERT_EQ(poses.scales.size(), c.poses);
        ASSERT_EQ(poses.offsets.size(), c.poses);
        for (std::size_t p = 0; p < c.poses; ++p) {
            EXPECT_EQ(poses.angles[p].size(), c.joints);
            EXPECT_EQ(poses.scales[p].size(), c.joints);
            EXPECT_EQ(poses.offsets[p].size(), c.joints);
        }
    }
    // The pose cut short keeps what it read and rests the remainder.
    Poses cut;
    {
        LogCapture quiet;
        // In pose 1, joint 0 reads angle 1 and scale 4, and joint 1 reads angle 1 before the file
        // ends at its scale.
        cut.load(write_file("bad.ele", cases[0].text));
    }
    EXPECT_EQ(cut.angles[1], (std::vector<float>{1.0f, 1.0f}));
    // Joint 1's missing scale rests at 1, while pose 0's scales 2 and 3 are kept whole.
    EXPECT_EQ(cut.scales[1], (std::vector<float>{4.0f, 1.0f}));
    EXPECT_EQ(cut.scales[0], (std::vector<float>{2.0f, 3.0f}));
}

// The root joint is at (3, 4), so its inverse bind translates by (-3, -4). The root's own angle,
// scale and offset leave it at identity. Only a posed position that differs from its rest position
// moves it.
TEST(JointMatrices, SingleJointFollowsTheRoot) {
    MeshRead read;
    {
        LogCapture quiet;
        read = load_mesh_file(write_file("one.luu", "img 0 0 1 3 4 0"));
    }
    ASSERT_EQ(read.status, ReadStatus::complete);
    const Mesh& mesh = read.mesh;
    expect_matrix(mesh.inverse_bind[0], Matrix4::translation({-3.0f, -4.0f, 0.0f, 1.0f}), 0.0f);
    const std::vector<float> angles{0.7f}, scales{3.0f};
    const std::vector<Vector<3, float>> offsets{{1.0f, 1.0f, 1.0f}};
    Posed at_rest(mesh, angles, scales, offsets, 1.0f);  // the root's own pose values do not move it
    expect_matrix(at_rest.joint_matrices[0], Matrix4(), 0.0f);
    expect_point(at_rest.posed_joints[0], 3.0f, 4.0f, 0.0f);

    std::vector<Matrix4> matrices(1);
    std::vector<Vector<2, float>> posed{{5.0f, 7.0f}};
    compute_joint_matrices(matrices, posed, mesh.bones, mesh.joint_offsets, angles, scales, offsets,
                           mesh.inverse_bind, 1.0f);
    // Given posed (5, 7), the root's matrix is the translation from rest to posed, (5 - 3, 7 - 4)
    // = (2, 3), and its posed point is left as given.
    expect_matrix(matrices[0], Matrix4::translation({2.0f, 3.0f, 0.0f, 1.0f}), 0.0f);
    expect_point(posed[0], 5.0f, 7.0f, 0.0f);
}

// An angle stored on a bone's child joint turns that bone about the parent, and joints further
// down follow.
TEST(JointMatrices, AJointAngleTurnsTheBoneFromItsParent) {
    MeshRead read;
    {
        LogCapture quiet;
        read = load_mesh_file(write_file("chain.luu", kChainMesh));
    }
    ASSERT_EQ(read.status, ReadStatus::complete);
    const Mesh& mesh = read.mesh;
    const std::vector<float> scales(3, 1.0f);
    const std::vector<Vector<3, float>> offsets(3);

    Posed rest(mesh, {0, 0, 0}, scales, offsets, 1.0f);
    for (int j = 0; j < 3; ++j) {
        expect_point(rest.posed_joints[j], static_cast<float>(j), 0.0f);
        expect_matrix(rest.joint_matrices[j], Matrix4());
    }

    // A quarter turn at joint 1 turns bone 0-1 and everything below it about joint 0.
    Posed turned(mesh, {0, kHalfTurn / 2, 0}, scales, offsets, 1.0f);
    expect_point(turned.posed_joints[0], 0.0f, 0.0f);
    expect_point(turned.posed_joints[1], 0.0f, 1.0f);
    // Joint 2 inherits joint 1's turn, so its rest offset (1, 0) is also turned, from joint 1 at
    // (0, 1) to (0, 2).
    expect_point(turned.posed_joints[2], 0.0f, 2.0f);
    // Skinning: a vertex resting on joint 2 follows it.
    expect_point(transform(turned.joint_matrices[2], {2.0f, 0.0f}), 0.0f, 2.0f);
    // The inverse bind of joint 1 takes (1.5, 0.5) to (0.5, 0.5). A quarter turn gives (-0.5,
    // 0.5), and adding posed joint 1 at (0, 1) gives (-0.5, 1.5).
    expect_point(transform(turned.joint_matrices[1], {1.5f, 0.5f}), -0.5f, 1.5f);

    // The turn happens with x divided by the aspect: the bone keeps its
    // length in image proportions, so with aspect 2 a unit bone along x
    // becomes half a unit along y.
    Posed squashed(mesh, {0, kHalfTurn / 2, 0}, scales, offsets, 2.0f);
    expect_point(squashed.posed_joints[1], 0.0f, 0.5f);
    // Joint 2 follows with the same halving, one more half unit up.
    expect_point(squashed.posed_joints[2], 0.0f, 1.0f);

    // Scale and pose offset of joint 2 act on the bone from joint 1.
    Posed stretched(mesh, {0, 0, kHalfTurn / 2}, {1, 1, 2}, {{}, {}, {0.5f, 0.0f, 0.0f}}, 1.0f);
    expect_point(stretched.posed_joints[1], 1.0f, 0.0f);
    // The expected (1, 3) matches the rest offset (1, 0) plus pose offset 0.5, doubled by scale 2
    // to 3, turned a quarter to (0, 3) and placed at joint 1 (1, 0).
    expect_point(stretched.posed_joints[2], 1.0f, 3.0f);
}

TEST(JointMatrices, NeverIndexesOutsideItsArrays) {
    const std::vector<Vector<2, float>> joint_offsets{{}, {1, 0}};
    const std::vector<Matrix4> inverse_bind{Matrix4(), Matrix4::translation({-1, 0, 0, 1})};
    const std::vector<float> angles{0, 0}, scales{1, 1};
    const std::vector<Vector<3, float>> offsets(2);

    // Bones naming joints 2 and 9 are skipped; joint 1 is still posed.
    std::vector<Matrix4> matrices(2, Matrix4::diagonal({5, 5, 5, 1}));
    std::vector<Vector<2, float>> posed{{0, 0}, {1, 0}, {7, 7}, {8, 8}};  // more posed joints than matrices
    // This splits into pairs (0, 1), (1, 2) and (9, 0), with the 1 left over.
    const std::vector<std::uint32_t> bones{0, 1, 1, 2, 9, 0, 1};  // an odd trailing index is no bone
    compute_joint_matrices(matrices, posed, bones, joint_offsets, angles, scales, offsets, inverse_bind, 1.0f);
    expect_matrix(matrices[0], Matrix4());
    expect_matrix(matrices[1], Matrix4());
    expect_point(posed[1], 1.0f, 0.0f);
    expect_point(posed[2], 7.0f, 7.0f, 0.0f);  // beyond the matrices: untouched

    // Pose arrays shorter than the skeleton: the missing joint rests.
    std::vector<Matrix4> short_pose(2);
    std::vector<Vector<2, float>> short_posed{{0, 0}, {1, 0}};
    // With empty angle, scale, offset and inverse bind arrays, joint 1 takes angle 0, scale 1 and
    // no offset, so it stays at (1, 0).
    compute_joint_matrices(short_pose, short_posed, std::vector<std::uint32_t>{0, 1}, joint_offsets,
                           std::vector<float>{}, std::vector<float>{}, std::vector<Vector<3, float>>{},
                           std::vector<Matrix4>{}, 1.0f);
    expect_point(short_posed[1], 1.0f, 0.0f);
    expect_matrix(short_pose[1], Matrix4::translation({1, 0, 0, 1}));  // no bind pose to remove

    // Nothing to pose: the matrices keep their values.
    std::vector<Vector<2, float>> none;
    // The bones and arrays are as in the first call, but there are no posed joints, so the
    // identity from that call must survive.
    compute_joint_matrices(matrices, none, bones, joint_offsets, angles, scales, offsets, inverse_bind, 1.0f);
    expect_matrix(matrices[1], Matrix4());
}

// Names are UTF-8 bytes wherever the program runs (a layer of the demo has one).
TEST(SkeletonFiles, OpensAFileWhoseNameIsUtf8) {
    LogCapture log;
    // A complete read with joints shows that the path's non-ASCII bytes reached the file system
    // unchanged. The pose file beside it is opened the same way.
    const MeshRead read = load_mesh_file(std::string(VELMORA_SOURCE_ROOT) + "/assets/gfx/alus/liukuhihna_päädyt.luu");
    EXPECT_EQ(read.status, ReadStatus::complete);
    EXPECT_FALSE(read.mesh.joints.empty());
    Poses poses;
    EXPECT_EQ(poses.load(std::string(VELMORA_SOURCE_ROOT) + "/assets/gfx/alus/liukuhihna_päädyt.ele"),
              ReadStatus::complete);
}
