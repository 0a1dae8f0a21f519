// A skinned 2D layer under construction: joints placed on the picture, the
// picture's parts bound to joints, a triangle mesh laid over every part,
// and poses. Writes the engine's mesh (".luu") and pose (".ele") files.
//
// A joint's angle turns the geometry bound to it about its parent joint, so
// a limb that swings about a shoulder is bound to the elbow joint, whose
// parent sits at the shoulder. Parts lie apart in the rest picture, except
// where they meet at a joint. Each joint has a depth (smaller is nearer);
// every pose carries the depth differences as z offsets, and triangles are
// written back to front.
#pragma once

#include <string>
#include <vector>

#include "shapes.h"

struct Pose {
    std::vector<float> angle;   // radians, counter-clockwise
    std::vector<float> scale;
    std::vector<V2> offset;     // normalised picture units
};

class Rig {
public:
    // A rig for a picture of width x height pixels, stored at image_path.
    Rig(int width, int height, std::string image_path);

    // Adds a joint at pixel position (parent -1 only for the first, the
    // root); returns its index.
    int joint(int parent, V2 pixel, float depth = 0.0f);
    // Binds every mesh cell that touches region (pixel units) rigidly to joint.
    void part(const Shape& region, int joint, float cell = 8.0f);
    // Binds the cells touching region to a chain of joints: each vertex is
    // weighted by its nearness to the chain's bones (joint i's bone runs
    // from its parent to it), up to four joints.
    void soft_part(const Shape& region, const std::vector<int>& chain, float cell = 8.0f);

    int joint_count() const { return static_cast<int>(joints_.size()); }
    V2 joint_pixel(int j) const { return joints_[static_cast<std::size_t>(j)].pixel; }

    // A pose with every angle 0, scale 1 and offset 0.
    Pose rest() const;

    bool write_mesh(const std::string& path) const;
    // Writes poses; each pose's z offsets are the joint depth differences.
    bool write_poses(const std::string& path, const std::vector<Pose>& poses) const;

private:
    struct Joint {
        int parent;
        V2 pixel;
        float depth;
    };
    struct Vertex {
        V2 pixel;
        float weight[4];
        int index[4];
        float depth;
    };
    struct Triangle {
        unsigned v[3];
        float depth;
    };
    void add_cells(const Shape& region, float cell, const std::vector<int>& chain);

    int width_, height_;
    std::string image_path_;
    std::vector<Joint> joints_;
    std::vector<Vertex> vertices_;
    std::vector<Triangle> triangles_;
};
