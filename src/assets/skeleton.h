// Mesh (".luu") and pose (".ele") files of a skinned 2D layer, the bind pose
// derived from the rest joints, and the per-draw joint matrices. A mesh is
// read into a Mesh value, poses into the members given by reference; a bad
// file is reported once and yields what was read before the fault, never an
// index that points outside an array. compute_joint_matrices allocates
// nothing.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "assets/text_reader.h"
#include "math/matrix.h"

// Where the readers' reports come from: "ORVANE (skeleton) ERROR: ...".
inline constexpr LogSite kSkeletonLogSite{"skeleton", 0};
// Joints per pose accepted from a pose file (joint matrices go to one storage block).
inline constexpr std::int32_t kMaxPoseJoints = 65536;

// What a mesh file gives, in file order, and the bind pose derived from it.
struct Mesh {
    std::string image_path;
    std::vector<Vector<2, float>> vertices;
    std::vector<Vector<4, float>> weights;        // per vertex, one for each of its joint_ids
    std::vector<Vector<4, int>> joint_ids;        // per vertex; an id outside joints becomes 0, weight 0
    std::vector<std::uint32_t> triangles;         // three vertex indices each
    std::vector<Vector<2, float>> joints;         // rest positions
    std::vector<std::uint32_t> bones;             // (parent, child) joint pairs
    std::vector<Vector<2, float>> joint_offsets;  // child minus parent at rest
    std::vector<Matrix4> inverse_bind;            // undoes each joint's rest transform
};

struct MeshRead {
    Mesh mesh;
    ReadStatus status = ReadStatus::missing;
};

// Reads a mesh file and derives joint_offsets and inverse_bind. complete:
// everything read. partial: reading stopped at a token that did not read, a
// refused count or an index outside its array (reported); the arrays hold
// the whole records read before it, image_path is empty if it did not read.
// missing: the file could not be opened (reported); the mesh is empty.
// Vertex joint ids outside the joints read are given weight 0 and joint 0
// (reported unless reading stopped before the joints). A layer must not be
// built when joints is empty, whatever the status. Prints "loaded
// '<file>'!" in every case.
MeshRead load_mesh_file(const std::string& file);

// Reads a pose file: at least one pose, every pose with the same joint
// count (a stored count of 0 means 2). missing: one rest pose of 2 joints
// (reported). partial: the poses read so far, the one being read completed
// with rest values (angle 0, scale 1, offset 0); a failure before the first
// pose gives one rest pose of the joint count read, else of 2 joints
// (reported). A joint count above kMaxPoseJoints is refused. Prints
// "loaded '<file>'!" in every case.
ReadStatus load_pose_file(const std::string& file, std::vector<std::vector<float>>& pose_angles,
                          std::vector<std::vector<float>>& pose_scales,
                          std::vector<std::vector<Vector<3, float>>>& pose_offsets);

// Poses the skeleton: joint_matrices[0] from posed_joints[0], every bone's
// child from its parent, then posed_joints from the matrices and the bind
// pose removed. Never indexes outside an array: a bone naming a joint
// without a matrix is skipped, a joint missing from angles, scales, offsets
// or joint_offsets takes its rest value, only min(posed_joints,
// joint_matrices) joints are written, and a joint without an inverse_bind
// entry keeps its posed transform. Empty joint_matrices or posed_joints
// leave both untouched.
void compute_joint_matrices(std::span<Matrix4> joint_matrices, std::span<Vector<2, float>> posed_joints,
                            std::span<const std::uint32_t> bones, std::span<const Vector<2, float>> joint_offsets,
                            std::span<const float> angles, std::span<const float> scales,
                            std::span<const Vector<3, float>> offsets, std::span<const Matrix4> inverse_bind,
                            float aspect);
