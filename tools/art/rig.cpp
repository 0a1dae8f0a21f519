// Mesh and pose generation for skinned layers.
#include "rig.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <utility>

Rig::Rig(int width, int height, std::string image_path)
    : width_(width), height_(height), image_path_(std::move(image_path)) {}

// The new joint's index is its position in joints_, so the first call returns 0. Nothing checks
// that parent is already present; write_mesh writes parent links only from index 1 on, treating
// joint 0 as the root.
int Rig::joint(int parent, V2 pixel, float depth) {
    joints_.push_back({parent, pixel, depth});
    return static_cast<int>(joints_.size()) - 1;
}

// A rigid part is a chain of one joint, so every vertex gets weight 1 on it.
void Rig::part(const Shape& region, int j, float cell) { add_cells(region, cell, {j}); }

void Rig::soft_part(const Shape& region, const std::vector<int>& chain, float cell) { add_cells(region, cell, chain); }

// corner_vertex is local to one call, so cells share corner vertices only within one region. Two
// parts never share vertices and can move apart even where they touch.
void Rig::add_cells(const Shape& region, float cell, const std::vector<int>& chain) {
    const Box b = region.bounds.grown(cell);
    // The grown bounds are clipped to the picture and turned into cell indices. Example: cell 8,
    // grown bounds x 20..50 gives i0 = 2 and i1 = ceil(6.25) = 7, so columns 2..6 covering x
    // 16..56.
    const int i0 = static_cast<int>(std::floor(std::max(b.x0, 0.0f) / cell));
    const int j0 = static_cast<int>(std::floor(std::max(b.y0, 0.0f) / cell));
    const int i1 = static_cast<int>(std::ceil(std::min(b.x1, static_cast<float>(width_)) / cell));
    const int j1 = static_cast<int>(std::ceil(std::min(b.y1, static_cast<float>(height_)) / cell));
    // 0.7072 is about half a cell's diagonal in cell units, plus a pixel. A cell is kept when
    // region's value at its centre is no more than that, not only when the centre lies inside.
    const float reach = cell * 0.7072f + 1.0f;
    std::map<std::pair<int, int>, unsigned> corner_vertex;

    auto vertex_at = [&](int i, int j) {
        const auto key = std::make_pair(i, j);
        if (auto found = corner_vertex.find(key); found != corner_vertex.end()) return found->second;
        Vertex v{};
        // Corners are clamped to the picture edge. Example: width 100, cell 8, corner i = 13 lands
        // at x 100 instead of 104.
        v.pixel = {std::min(static_cast<float>(i) * cell, static_cast<float>(width_)),
                   std::min(static_cast<float>(j) * cell, static_cast<float>(height_))};
        // Weights by nearness to each bone of the chain (parent joint to joint).
        std::vector<std::pair<float, int>> near;
        for (int k : chain) {
            const Joint& jt = joints_[static_cast<std::size_t>(k)];
            // A joint without a parent has a bone of zero length, a single point at the joint.
            const V2 a = jt.parent >= 0 ? joints_[static_cast<std::size_t>(jt.parent)].pixel : jt.pixel;
            const V2 ab = jt.pixel - a, ap = v.pixel - a;
            // t projects the vertex onto the bone, clamped to its ends; the 1e-6 floor keeps a
            // zero-length bone from dividing by zero.
            const float t = std::clamp(dot(ap, ab) / std::max(dot(ab, ab), 1e-6f), 0.0f, 1.0f);
            const float d = length(ap - ab * t);
            // Adding cell keeps the weight finite on the bone and softens falloff. Example: cell
            // 8, d 0 gives 1/512, d 8 gives 1/4096.
            near.push_back({1.0f / std::pow(d + cell, 3.0f), k});
        }
        // Only the four strongest joints are kept, then normalised to sum 1. Unused slots get
        // weight 0 and index 0.
        std::sort(near.begin(), near.end(), [](auto& x, auto& y) { return x.first > y.first; });
        near.resize(std::min<std::size_t>(near.size(), 4));
        float total = 0;
        for (auto& n : near) total += n.first;
        v.depth = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            v.weight[k] = k < near.size() ? near[k].first / total : 0.0f;
            v.index[k] = k < near.size() ? near[k].second : 0;
            v.depth += v.weight[k] * joints_[static_cast<std::size_t>(v.index[k])].depth;
        }
        vertices_.push_back(v);
        const unsigned index = static_cast<unsigned>(vertices_.size() - 1);
        corner_vertex.emplace(key, index);
        return index;
    };

    for (int j = j0; j < j1; ++j)
        for (int i = i0; i < i1; ++i) {
            const V2 centre = {(static_cast<float>(i) + 0.5f) * cell, (static_cast<float>(j) + 0.5f) * cell};
            if (region(centre) > reach) continue;
            const unsigned a = vertex_at(i, j), bb = vertex_at(i + 1, j);
            const unsigned c = vertex_at(i + 1, j + 1), d = vertex_at(i, j + 1);
            // The triangle pair's depth averages the diagonal corners a and c.
            const float depth = (vertices_[a].depth + vertices_[c].depth) * 0.5f;
            // Counter-clockwise with y up: front faces.
            triangles_.push_back({{a, bb, c}, depth});
            triangles_.push_back({{a, c, d}, depth});
        }
}

Pose Rig::rest() const {
    Pose pose;
    // Vectors are sized to the current joint count, so call this after all joints are added.
    pose.angle.assign(joints_.size(), 0.0f);
    pose.scale.assign(joints_.size(), 1.0f);
    pose.offset.assign(joints_.size(), V2{});
    return pose;
}

// Writes the image path, the vertices (position divided by picture size, then four weight and
// index pairs), the triangles, the joint positions, and then one parent and child line per
// non-root joint.
bool Rig::write_mesh(const std::string& path) const {
    std::ofstream out(path, std::ios::trunc);
    const float w = static_cast<float>(width_), h = static_cast<float>(height_);
    out << image_path_ << "\n" << vertices_.size() << "\n";
    char line[256];
    for (const Vertex& v : vertices_) {
        std::snprintf(line, sizeof line, "%.6f %.6f", v.pixel.x / w, v.pixel.y / h);
        out << line;
        for (int k = 0; k < 4; ++k) {
            std::snprintf(line, sizeof line, " %.4f %d", v.weight[k], v.index[k]);
            out << line;
        }
        out << "\n";
    }
    // Back to front: farther (larger depth) triangles first, stable otherwise.
    std::vector<Triangle> ordered = triangles_;
    // stable_sort keeps insertion order among triangles of equal depth.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Triangle& a, const Triangle& b) { return a.depth > b.depth; });
    out << ordered.size() << "\n";
    for (const Triangle& t : ordered) out << t.v[0] << ' ' << t.v[1] << ' ' << t.v[2] << "\n";
    out << joints_.size() << "\n";
    for (const Joint& j : joints_) {
        std::snprintf(line, sizeof line, "%.6f %.6f\n", j.pixel.x / w, j.pixel.y / h);
        out << line;
    }
    // Parent before child: joints are added after their parents.
    out << joints_.size() - 1 << "\n";
    for (std::size_t j = 1; j < joints_.size(); ++j) out << joints_[j].parent << ' ' << j << "\n";
    // The stream is checked once at the end, so an open failure or any earlier write failure is
    // reported here.
    if (!out) {
        std::fprintf(stderr, "art: could not write '%s'\n", path.c_str());
        return false;
    }
    return true;
}

bool Rig::write_poses(const std::string& path, const std::vector<Pose>& poses) const {
    std::ofstream out(path, std::ios::trunc);
    out << poses.size() << ' ' << joints_.size() << "\n";
    char line[256];
    for (const Pose& pose : poses) {
        for (std::size_t j = 0; j < joints_.size(); ++j) {
            // dz is the joint's depth minus its parent's; the root gets 0. Example: flora mid
            // -0.002 under base 0 gives -0.002, and top -0.004 under mid also gives -0.002.
            const float dz = joints_[j].parent >= 0 ? joints_[j].depth - joints_[static_cast<std::size_t>(joints_[j].parent)].depth
                                                    : 0.0f;
            std::snprintf(line, sizeof line, "%.5f %.4f %.5f %.5f %.4f\n", pose.angle[j], pose.scale[j], pose.offset[j].x,
                          pose.offset[j].y, dz);
            out << line;
        }
    }
    if (!out) {
        std::fprintf(stderr, "art: could not write '%s'\n", path.c_str());
        return false;
    }
    return true;
}
