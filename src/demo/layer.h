// A Layer is one picture element of the demo: a flat, textured, skinned 2D
// mesh drawn by its own node ("<name>.render" from
// "assets/shaders/<name>.glsl"), moved by an Animation record it refers to
// but does not own. What else it has (more pictures, samplers, a bloom
// output, culling) its description "<path>.layer" says; the code knows no
// layer by name. Its GL resources live in the registry under names built
// from the layer name, so copies of a layer share them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assets/skeleton.h"
#include "demo/animation.h"
#include "demo/layer_description.h"
#include "demo/pose_blend.h"
#include "math/matrix.h"
#include "math/vector.h"

class Engine;

class Layer {
public:
    // Reads "<path>.luu", "<path>.ele" and "<path>.layer", registers the
    // layer's pictures, buffers and node and binds them (the image "depth"
    // must exist). Each bad line of the description is said with its file and
    // line, and the picture it concerns is the fallback picture. A mesh
    // without joints (or that could not be read) is refused: one error names
    // the layer and file, nothing is registered and usable() is false. So is
    // a mesh whose sizes differ from an earlier layer's of the same name: it
    // would share that layer's buffers (one warning). A termination request
    // stops it between its longer steps, silently, leaving usable() false.
    Layer(Animation& animation, std::string name, std::string path, const Engine& engine);

    bool usable() const { return usable_; }

    // Binds the node again to the current registry resources; reads no file.
    void rebind(const Engine& engine);
    // Reads "<path>.luu" and "<path>.ele" again (a file being edited) and
    // gives the layer's buffers their new contents. A file that does not
    // read whole, or a mesh without joints, leaves the layer as it was (the
    // reader said why): false.
    bool reload_files();
    // Reads "<path>.layer" again and applies it (a description being
    // edited); a picture it no longer gives is the fallback picture.
    void reload_description(const Engine& engine);

    // The registry names of the pictures the layer shows: its own, then its description's.
    std::vector<std::string> picture_names() const;

    // Draws the layer at beat t through world_to_clip into target (and, for
    // a layer with a bloom output, bloom_target), then points the outputs
    // back at "screen" and "bloom".
    void draw(float t, const Matrix4& world_to_clip, const std::string& target, const std::string& bloom_target);
    // What a draw at t leaves behind without drawing: the pose blend, which
    // turns the stored pose angles it reads towards each other.
    void advance(float t);

    Mesh mesh;
    std::vector<Vector<2, float>> posed_joints;
    std::vector<Matrix4> joint_matrices;
    std::string path;
    std::vector<std::vector<float>> pose_angles;
    std::vector<std::vector<float>> pose_scales;
    std::vector<std::vector<Vector<3, float>>> pose_offsets;
    float image_aspect = 1.0f;
    Matrix4 object_to_world;
    std::string name;
    std::string texture_name;
    Animation* animation = nullptr;

private:
    void bind();
    // The description's pictures and bloom output; report: say pictures that did not load.
    void bind_extras(const Engine& engine, bool report);
    void upload_pose();

    // Registry names, made once so a draw builds no strings.
    std::string render_name_;
    std::string pose_name_;
    LayerDescription description_;
    std::vector<std::string> extra_names_;  // the registry names of the description's pictures
    PoseScratch scratch_;
    bool usable_ = false;
};

// The picture files a layer of this asset path loads, in order: the one its
// mesh file names, then its description's (for decoding them ahead); says nothing.
std::vector<std::string> layer_picture_files(const std::string& path);
