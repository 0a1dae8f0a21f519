// Mesh and pose file readers, the bind pose and the joint matrices of a pose.
// Every index read from a file is checked against the array it points into
// before it is stored, so nothing downstream needs to trust the file.
#include "assets/skeleton.h"

#include <algorithm>
#include <limits>

#include "assets/asset_path.h"

namespace {

using std::to_string;

// Maps k = 0, 1, 2 to x, y, z and any other k to w, so a loop over k can read or edit the four
// (weight, joint id) pairs of a vertex.
float& weight(Vector<4, float>& v, int k) { return k == 0 ? v.x : k == 1 ? v.y : k == 2 ? v.z : v.w; }
int& joint(Vector<4, int>& v, int k) { return k == 0 ? v.x : k == 1 ? v.y : k == 2 ? v.z : v.w; }

// V records of x, y and four (weight, joint index) pairs; keeps whole vertices.
void read_vertices(TextReader& reader, std::vector<Vector<2, float>>& vertices, std::vector<Vector<4, float>>& weights,
                   std::vector<Vector<4, int>>& joint_ids) {
    std::int32_t count = 0;
    // A vertex is x, y and four pairs, 2 + 4 × 2 = 10 tokens. Example: with 99 bytes left after
    // the count, at most (99 + 1) / 2 = 50 tokens can follow, so a count above 5 is refused before
    // anything is allocated.
    if (!reader.read_count(count, 10, [](std::size_t limit) { return "a vertex count from 0 to " + to_string(limit); }))
        return;
    // All three arrays are sized to the count first so that vertex v can be filled in place; they
    // stay the same length throughout.
    vertices.resize(count);
    weights.resize(count);
    joint_ids.resize(count);
    for (std::int32_t v = 0; v < count; ++v) {
        // The && chain stops at the first read that fails; after that the reader is failed and
        // every later read fails as well.
        bool ok = reader.read_float(vertices[v].x, [&] { return "x of vertex " + to_string(v); }) &&
                  reader.read_float(vertices[v].y, [&] { return "y of vertex " + to_string(v); });
        for (int k = 0; k < 4 && ok; ++k) {
            ok = reader.read_float(weight(weights[v], k),
                                   [&] { return "weight " + to_string(k) + " of vertex " + to_string(v); }) &&
                 reader.read_int(joint(joint_ids[v], k),
                                 [&] { return "joint index " + to_string(k) + " of vertex " + to_string(v); });
        }
        if (!ok) {
            // Cutting back to v drops the vertex that was only partly read. If vertex 0 fails, all
            // three arrays end up empty.
            vertices.resize(v);
            weights.resize(v);
            joint_ids.resize(v);
            return;
        }
    }
}

// T triangles of three indices into the vertices read; keeps whole triangles.
void read_triangles(TextReader& reader, std::size_t vertex_count, std::vector<std::uint32_t>& indices) {
    std::int32_t count = 0;
    const auto describe_count = [](std::size_t limit) { return "a triangle count from 0 to " + to_string(limit); };
    // Three tokens per triangle.
    if (!reader.read_count(count, 3, describe_count)) return;
    // read_count has already bounded count to 0..INT32_MAX, and it is widened first so that 3 ×
    // count cannot overflow an int32.
    indices.resize(3 * static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < indices.size(); ++i) {
        const auto describe = [&] {
            return "vertex index " + to_string(i % 3) + " of triangle " + to_string(i / 3) + " (the mesh has " +
                   to_string(vertex_count) + " vertices)";
        };
        // vertex_count is the number of vertices actually kept, so after a truncated vertex list
        // any index past it is refused; with no vertices, every index fails.
        if (!reader.read_index(indices[i], vertex_count, describe)) {
            // This rounds down to a triangle boundary. A failure at i = 7 (index 1 of triangle 2)
            // keeps 6 indices, that is, triangles 0 and 1.
            indices.resize(i - i % 3);
            return;
        }
    }
}

// J rest positions; keeps whole joints.
void read_joints(TextReader& reader, std::vector<Vector<2, float>>& rest_joints) {
    std::int32_t count = 0;
    // Two tokens, x and y, per joint.
    if (!reader.read_count(count, 2, [](std::size_t limit) { return "a joint count from 0 to " + to_string(limit); }))
        return;
    rest_joints.resize(count);
    for (std::int32_t j = 0; j < count; ++j) {
        if (!reader.read_float(rest_joints[j].x, [&] { return "x of joint " + to_string(j); }) ||
            !reader.read_float(rest_joints[j].y, [&] { return "y of joint " + to_string(j); })) {
            rest_joints.resize(j);
            return;
        }
    }
}

// B (parent, child) pairs of joints read; keeps whole bones.
void read_bones(TextReader& reader, std::size_t joint_count, std::vector<std::uint32_t>& bones) {
    std::int32_t count = 0;
    if (!reader.read_count(count, 2, [](std::size_t limit) { return "a bone count from 0 to " + to_string(limit); }))
        return;
    bones.resize(2 * static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < bones.size(); ++i) {
        const auto describe = [&] {
            return std::string(i % 2 == 0 ? "the parent" : "the child") + " joint of bone " + to_string(i / 2) +
                   " (the skeleton has " + to_string(joint_count) + " joints)";
        };
        // Both ends of a bone must name a joint already read; with no joints, the first index
        // fails.
        if (!reader.read_index(bones[i], joint_count, describe)) {
            // A failure at i = 7 (the child of bone 3) keeps 6 entries, bones 0 to 2.
            bones.resize(i - i % 2);
            return;
        }
    }
}

// Points every vertex joint id outside [0, joint_count) at joint 0 with
// weight 0, so no shader indexes past the pose buffer; returns how many.
std::size_t drop_stray_joint_ids(std::size_t joint_count, std::vector<Vector<4, float>>& weights,
                                 std::vector<Vector<4, int>>& joint_ids, std::string& first) {
    std::size_t dropped = 0;
    for (std::size_t v = 0; v < joint_ids.size(); ++v) {
        for (int k = 0; k < 4; ++k) {
            int& id = joint(joint_ids[v], k);
            // A negative id fails the first test. With joint_count 0, every id is stray.
            if (id >= 0 && static_cast<std::size_t>(id) < joint_count) continue;
            // Only the first stray id is remembered, for the single report line.
            if (dropped++ == 0) first = "vertex " + to_string(v) + " names joint " + to_string(id);
            id = 0;
            // Setting the weight to 0 as well as redirecting the id to joint 0 means joint 0's
            // matrix adds nothing to that vertex.
            weight(weights[v], k) = 0.0f;
        }
    }
    return dropped;
}

// Offsets from parent to child and the inverse of each joint's rest transform.
void derive_bind_pose(const std::vector<Vector<2, float>>& rest_joints, const std::vector<std::uint32_t>& bones,
                      std::vector<Vector<2, float>>& joint_offsets, std::vector<Matrix4>& inverse_bind) {
    const std::size_t count = rest_joints.size();
    // A joint that no bone names as a child keeps a zero offset.
    joint_offsets.assign(count, Vector<2, float>{});
    std::vector<Matrix4> rest(count);
    // Joint 0 is the root and is placed at its absolute rest position. Every other joint is built
    // from its parent.
    if (count > 0) rest[0] = Matrix4::translation({rest_joints[0].x, rest_joints[0].y, 0.0f, 1.0f});
    // The b + 1 test stops an odd trailing entry from being read as a bone.
    for (std::size_t b = 0; b + 1 < bones.size(); b += 2) {
        const std::uint32_t parent = bones[b], child = bones[b + 1];
        if (parent >= count || child >= count) continue;
        joint_offsets[child] = {rest_joints[child].x - rest_joints[parent].x,
                                rest_joints[child].y - rest_joints[parent].y};
        // Bones are applied in file order, so a parent's rest matrix must already be final when
        // its child is built. Example: joint 0 at (1, 2) and joint 1 at (3, 5) give an offset of
        // (2, 3), and rest[1] = T(1, 2) · T(2, 3) = T(3, 5).
        rest[child] = rest[parent] * Matrix4::translation({joint_offsets[child].x, joint_offsets[child].y, 0.0f, 1.0f});
    }
    inverse_bind.resize(count);
    // compute_joint_matrices multiplies these in, so that a vertex at its rest position follows
    // its joint's posed transform.
    for (std::size_t j = 0; j < count; ++j) inverse_bind[j] = inverse(rest[j]);
}

// P poses of J joints, each pose first filled with rest values.
void read_poses(TextReader& reader, std::vector<std::vector<float>>& pose_angles,
                std::vector<std::vector<float>>& pose_scales, std::vector<std::vector<Vector<3, float>>>& pose_offsets,
                std::int32_t& joint_count) {
    std::int32_t pose_count = 0;
    const auto describe_count = [] { return std::string("a pose count of 0 or more"); };
    // At this point the pose count is only checked for sign. It is checked against the file size
    // once the joint count, and so the record size, is known.
    if (!reader.read_int_in(pose_count, 0, std::numeric_limits<std::int32_t>::max(), describe_count)) return;
    // The line is kept so that a refusal names the line of the pose count rather than the line of
    // the joint count read after it.
    const int pose_count_line = reader.line();
    std::int32_t joints = 0;
    if (!reader.read_int_in(joints, 0, kMaxPoseJoints,
                            [] { return "a joint count from 0 to " + to_string(kMaxPoseJoints); }))
        return;
    // A stored joint count of 0 means 2 joints.
    joint_count = joints == 0 ? 2 : joints;
    // Each joint of a pose takes 5 tokens (angle, scale, offset x, y, z). Example: with 3 joints
    // and 301 bytes left, (301 + 1) / 2 = 151 tokens allow 151 / 15 = 10 poses.
    const std::size_t limit = reader.count_limit(5 * static_cast<std::size_t>(joint_count));
    if (static_cast<std::size_t>(pose_count) > limit) {
        reader.refuse(pose_count_line,
                      "a pose count from 0 to " + to_string(limit) + " for " + to_string(joint_count) + " joints",
                      to_string(pose_count));
        return;
    }
    for (std::int32_t p = 0; p < pose_count; ++p) {
        // The pose is filled with rest values before its tokens are read, so a failure partway
        // through leaves this pose whole, with rest values for the joints not yet read.
        pose_angles.emplace_back(joint_count, 0.0f);
        pose_scales.emplace_back(joint_count, 1.0f);
        pose_offsets.emplace_back(joint_count, Vector<3, float>{});
        for (std::int32_t j = 0; j < joint_count; ++j) {
            const auto field = [&](const char* name) {
                // The inner lambda copies name, j and p, so the message is built only if a read
                // fails.
                return [=] { return std::string(name) + " of joint " + to_string(j) + " in pose " + to_string(p); };
            };
            Vector<3, float>& offset = pose_offsets.back()[j];
            if (!reader.read_float(pose_angles.back()[j], field("the angle")) ||
                !reader.read_float(pose_scales.back()[j], field("the scale")) ||
                !reader.read_float(offset.x, field("offset x")) || !reader.read_float(offset.y, field("offset y")) ||
                !reader.read_float(offset.z, field("offset z")))
                return;
        }
    }
}

}  // namespace

MeshRead load_mesh_file(const std::string& file) {
    MeshRead read;
    Mesh& mesh = read.mesh;
    TextReader reader(kSkeletonLogSite, "Mesh file", file);
    bool joints_read = false;
    const bool opened = reader.open(asset_path(file));
    if (opened) {
        std::string path;
        // If the word does not read, image_path stays empty.
        if (reader.read_word(path, [] { return std::string("the image path"); })) mesh.image_path = path;
        read_vertices(reader, mesh.vertices, mesh.weights, mesh.joint_ids);
        // The order of these calls matters: triangles are checked against the vertices kept and
        // bones against the joints kept. Once one read fails, each later reader fails at its count
        // and leaves its arrays empty.
        read_triangles(reader, mesh.vertices.size(), mesh.triangles);
        read_joints(reader, mesh.joints);
        // If reading failed before or inside the joints, their ids would all look stray. This flag
        // keeps that second report from repeating the first failure.
        joints_read = !reader.failed();
        read_bones(reader, mesh.joints.size(), mesh.bones);
        read.status = reader.status();
    } else {
        reader.report_missing("the mesh is empty.");
    }
    std::string first;
    // Also runs after a partial or missing read, on whatever arrays were kept, including empty
    // ones.
    const std::size_t dropped = drop_stray_joint_ids(mesh.joints.size(), mesh.weights, mesh.joint_ids, first);
    // Before the joints were read every id is stray; the read failure already said why.
    if (dropped > 0 && joints_read) {
        reader.report(first + " but the skeleton has " + to_string(mesh.joints.size()) + " joints; " +
                      to_string(dropped) + " such joint reference" + (dropped == 1 ? " gets" : "s get") +
                      " weight 0.");
    }
    // joint_offsets and inverse_bind come out with one entry per joint kept.
    derive_bind_pose(mesh.joints, mesh.bones, mesh.joint_offsets, mesh.inverse_bind);
    // A missing file was reported as such; nothing was loaded.
    if (opened) log_line("loaded '" + file + "'!");
    return read;
}

ReadStatus load_pose_file(const std::string& file, std::vector<std::vector<float>>& pose_angles,
                          std::vector<std::vector<float>>& pose_scales,
                          std::vector<std::vector<Vector<3, float>>>& pose_offsets) {
    // The outputs are cleared so that they hold only this file's poses.
    pose_angles.clear();
    pose_scales.clear();
    pose_offsets.clear();
    TextReader reader(kSkeletonLogSite, "Pose file", file);
    ReadStatus status = ReadStatus::missing;
    // Starts at 2 so that a missing file, or a failure before the joint count reads, yields a
    // 2-joint rest pose; read_poses overwrites it once the joint count reads.
    std::int32_t joint_count = 2;
    const bool opened = reader.open(asset_path(file));
    if (opened) {
        read_poses(reader, pose_angles, pose_scales, pose_offsets, joint_count);
        status = reader.status();
    } else {
        reader.report_missing("using one rest pose of 2 joints.");
    }
    // The outputs are empty when the file is missing, when the pose count is 0 or refused, or when
    // reading fails before the first pose. In each case one rest pose stands in.
    if (pose_angles.empty()) {
        pose_angles.emplace_back(joint_count, 0.0f);
        pose_scales.emplace_back(joint_count, 1.0f);
        pose_offsets.emplace_back(joint_count, Vector<3, float>{});
    }
    if (opened) log_line("loaded '" + file + "'!");
    return status;
}

void compute_joint_matrices(std::span<Matrix4> joint_matrices, std::span<Vector<2, float>> posed_joints,
                            std::span<const std::uint32_t> bones, std::span<const Vector<2, float>> joint_offsets,
                            std::span<const float> angles, std::span<const float> scales,
                            std::span<const Vector<3, float>> offsets, std::span<const Matrix4> inverse_bind,
                            float aspect) {
    if (joint_matrices.empty() || posed_joints.empty()) return;
    // Rotation and scale are applied between to_square and from_square, so they act where x and y
    // share a unit. Example: with aspect 2, a rest offset of (2, 0) becomes (1, 0), is turned 90°
    // to (0, 1), and comes back as (0, 1).
    const Matrix4 to_square = Matrix4::diagonal({1.0f / aspect, 1.0f, 1.0f, 1.0f});
    const Matrix4 from_square = inverse(to_square);
    // The root takes only its posed position; angles[0], scales[0] and offsets[0] are not used for
    // it.
    joint_matrices[0] = Matrix4::translation({posed_joints[0].x, posed_joints[0].y, 0.0f, 1.0f});
    const std::size_t count = joint_matrices.size();
    // As in derive_bind_pose, a parent's matrix must be final before any bone that names it as
    // parent.
    for (std::size_t b = 0; b + 1 < bones.size(); b += 2) {
        const std::uint32_t parent = bones[b], child = bones[b + 1];
        if (parent >= count || child >= count) continue;
        // A value missing from a shorter array falls back to its rest value, so arrays of
        // differing lengths still never index out of range.
        const float angle = child < angles.size() ? angles[child] : 0.0f;
        const float scale = child < scales.size() ? scales[child] : 1.0f;
        const Vector<3, float> offset = child < offsets.size() ? offsets[child] : Vector<3, float>{};
        const Vector<2, float> rest = child < joint_offsets.size() ? joint_offsets[child] : Vector<2, float>{};
        joint_matrices[child] = joint_matrices[parent] * from_square * Matrix4::diagonal({scale, scale, scale, 1.0f}) *
                                Matrix4::rotation_z(angle) * to_square *
                                Matrix4::translation({offset.x, offset.y, offset.z, 1.0f}) *
                                Matrix4::translation({rest.x, rest.y, 0.0f, 1.0f});
    }
    const std::size_t posed = std::min(posed_joints.size(), count);
    for (std::size_t j = 0; j < posed; ++j) {
        // The joint's position is read from the matrix before the inverse bind pose is multiplied
        // in; after that step the origin would no longer map to the joint.
        const Vector<4, float> origin = joint_matrices[j] * Vector<4, float>(0.0f, 0.0f, 0.0f, 1.0f);
        posed_joints[j] = {origin.x, origin.y};
        // What is left is the skinning matrix: it takes a point at its rest position to its posed
        // position.
        if (j < inverse_bind.size()) joint_matrices[j] = joint_matrices[j] * inverse_bind[j];
    }
}
