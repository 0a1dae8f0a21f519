// Layer construction, binding and drawing.
#include "demo/layer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "assets/skeleton.h"
#include "assets/asset_path.h"
#include "engine/engine.h"
#include "gl/gl_loader.h"
#include "base/log.h"
#include "base/utf8_path.h"
#include "graph/registry.h"
#include "platform/platform.h"

namespace {

// Every error and warning a layer logs goes through this site.
constexpr LogSite kLayerLogSite{"layer", 0};

// The count of the registered buffer of that name, -1 when there is none.
std::int32_t registered_count(const std::string& name) { return has_buffer(name) ? buffer(name).count : -1; }

// Produces, for example, "(vertices 4, indices 6, joints 2)".
std::string mesh_sizes(std::int64_t vertices, std::int64_t indices, std::int64_t joints) {
    return "(vertices " + std::to_string(vertices) + ", indices " + std::to_string(indices) + ", joints " +
           std::to_string(joints) + ")";
}

// Layers of one name share their buffers: a mesh of other sizes than the
// registered one would let its joint ids read past the pose buffer. Empty
// when the sizes agree or the name is new; else how they differ.
std::string shared_mesh_clash(const std::string& name, std::size_t vertices, std::size_t indices, std::size_t joints) {
    const std::int32_t shared_vertices = registered_count(name + ".verts");
    const std::int32_t shared_indices = registered_count(name + ".indices");
    const std::int32_t shared_joints = registered_count(name + ".pose");
    // Only ".verts" decides whether the name is new. When it is unregistered there is nothing to
    // clash with.
    if (shared_vertices < 0) return {};
    const auto as_count = [](std::size_t size) { return static_cast<std::int32_t>(size); };
    if (shared_vertices == as_count(vertices) && shared_indices == as_count(indices) && shared_joints == as_count(joints))
        return {};
    return mesh_sizes(static_cast<std::int64_t>(vertices), static_cast<std::int64_t>(indices),
                      static_cast<std::int64_t>(joints)) +
           " does not match the layer of that name " + mesh_sizes(shared_vertices, shared_indices, shared_joints);
}

// The shader follows the layer's name, not its path, so layers of one name share a shader.
std::string shader_file(const std::string& name) { return "assets/shaders/" + name + ".glsl"; }

// "pics/a.png" becomes "a.png", and a path without a slash is returned whole.
std::string after_last_slash(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The picture that shows when a description's line is bad: one transparent texel.
const Image& fallback_picture() { return make_image("layer.fallback", 1, 1); }

// The registry name of the picture read from file: the file's name, as a
// mesh's own picture has, so layers naming one file share it; the whole path
// when another file already has that name.
std::string described_picture_name(const std::string& file) {
    // If "a/x.png" is registered as "x.png", a later "b/x.png" is registered under the full name
    // "b/x.png" instead, because x.png's path differs.
    std::string short_name = after_last_slash(file);
    return !has_image(short_name) || image(short_name).path == file ? short_name : file;
}

void log_problems(const std::vector<std::string>& problems) {
    for (const std::string& problem : problems) log_error(kLayerLogSite, problem);
}

}  // namespace

// Takes the first whitespace-separated word of the .luu file as the mesh's picture, then each
// description picture that has a file. The description's problems go into unsaid and are not
// logged. A mesh file that cannot be read adds no first entry.
std::vector<std::string> layer_picture_files(const std::string& path) {
    std::vector<std::string> files;
    std::ifstream mesh(utf8_path(asset_path(path + ".luu")));
    std::string image_file;
    if (mesh >> image_file) files.push_back(image_file);
    std::vector<std::string> unsaid;
    for (const DescribedPicture& picture : read_layer_description(layer_description_file(path), unsaid).pictures)
        if (!picture.file.empty()) files.push_back(picture.file);
    return files;
}

// The checks for joints, a shared-name size clash and the shader's file all return before any
// buffer or node is made here. usable_ is set only on the last line, so any early return leaves
// draw, advance and rebind doing nothing.
Layer::Layer(Animation& animation_, std::string name_, std::string path_, const Engine& engine)
    : path(std::move(path_)), name(std::move(name_)), animation(&animation_) {
    render_name_ = name + ".render";
    pose_name_ = name + ".pose";

    const std::string mesh_file = path + ".luu";
    mesh = load_mesh_file(mesh_file).mesh;
    if (mesh.joints.empty()) {
        log_error(kLayerLogSite, "layer '" + name + "' is left out: its mesh '" + mesh_file + "' has no joints.");
        return;
    }
    if (const std::string clash =
            shared_mesh_clash(name, mesh.vertices.size(), mesh.triangles.size(), mesh.joints.size());
        !clash.empty()) {
        log_warning(kLayerLogSite, "layer '" + name + "' is left out: its mesh '" + mesh_file + "' " + clash + ".");
        return;
    }
    // Said once here, rather than as a link error and warnings at every draw.
    if (const std::string shader = shader_file(name); !std::filesystem::is_regular_file(utf8_path(asset_path(shader)))) {
        log_error(kLayerLogSite, "layer '" + name + "' is left out: its shader '" + shader + "' is missing.");
        return;
    }
    load_pose_file(path + ".ele", pose_angles, pose_scales, pose_offsets);
    std::vector<std::string> problems;
    description_ = read_layer_description(layer_description_file(path), problems);
    log_problems(problems);
    // Loading ends at Ctrl-C or SIGTERM: the picture and the shader builds below take longest.
    if (platform::termination_requested()) return;
    scratch_ = make_pose_scratch(pose_angles);
    posed_joints = mesh.joints;

    // The mesh's picture is registered under its file name, so layers whose meshes name one file
    // share it.
    texture_name = after_last_slash(mesh.image_path);
    log_line("loaded " + texture_name);
    const Image& picture = load_image(texture_name, mesh.image_path, true);
    joint_matrices.assign(mesh.joints.size(), Matrix4::identity());
    make_buffer(pose_name_, joint_matrices);
    // A picture that did not load has no size; keep the layer square then.
    image_aspect = picture.width > 0 ? static_cast<float>(picture.height) / static_cast<float>(picture.width) : 1.0f;

    make_buffer(name + ".verts", mesh.vertices);
    make_buffer(name + ".weights", mesh.weights);
    make_buffer(name + ".joints", mesh.joint_ids);
    make_buffer(name + ".indices", mesh.triangles);
    if (platform::termination_requested()) return;
    // bind needs every buffer above and the pose buffer to exist already. The pivot then uses
    // image_aspect, which is known only once the picture is loaded.
    bind();
    animation->set_pivot(image_aspect, mesh.joints[0]);
    if (platform::termination_requested()) return;
    // report is true only here. Later rebinds reconnect the node without repeating picture errors.
    bind_extras(engine, true);
    usable_ = true;
}

void Layer::rebind(const Engine& engine) {
    if (!usable_) return;
    bind();
    bind_extras(engine, false);
}

// Node, colour image, vertex and index buffers, outputs, pose block, culling.
void Layer::bind() {
    Node& render = make_node(render_name_, shader_file(name));
    const Image& depth = image("depth");
    // own_fallback replaces the mesh's picture with the transparent texel.
    render.texture("image", description_.own_fallback ? fallback_picture() : image(texture_name), description_.sampler);
    render.input("position", buffer(name + ".verts"));
    render.input("joint_weights", buffer(name + ".weights"));
    render.input("joint_indices", buffer(name + ".joints"));
    const Buffer& triangle_indices = buffer(name + ".indices");
    // The draw count comes from the index buffer's count. reload_files sets it from the triangle
    // count instead.
    render.index_buffer = triangle_indices.id;
    render.count = triangle_indices.count;
    render.output("out_color", image("screen"));
    render.output("depth", depth);
    render.storage("pose", buffer(pose_name_));
    render.cull_face = description_.cull ? GL_BACK : 0;
}

void Layer::bind_extras(const Engine& engine, bool report) {
    Node& render = node(render_name_);
    // Cleared and rebuilt each time, so picture_names lists only the pictures the current
    // description gives.
    extra_names_.clear();
    const std::string described = layer_description_file(path);
    for (const DescribedPicture& picture : description_.pictures) {
        // A picture with no file gets the fallback texel and no entry in extra_names_, so
        // free_layers has nothing to free for it.
        if (picture.file.empty()) {
            render.texture(picture.uniform.c_str(), fallback_picture(), picture.sampler);
            continue;
        }
        extra_names_.push_back(described_picture_name(picture.file));
        const Image& shown = load_image(extra_names_.back(), picture.file, true);
        // A picture that did not load is the one transparent texel the image keeps.
        if (report && shown.width <= 0)
            log_error(kLayerLogSite, "Layer description '" + described + "' line " + std::to_string(picture.line) +
                                         ": picture '" + picture.file + "' couldn't be loaded; '" + picture.uniform +
                                         "' shows the fallback picture.");
        render.texture(picture.uniform.c_str(), shown, picture.sampler);
    }
    // The three bloom images are made at the engine's size. In two-camera mode, draw points
    // out_bloom at bloom_primary or bloom_secondary.
    if (description_.bloom) {
        // Every image a bloom output is drawn into, by camera: one, first, second.
        render.output("out_bloom", make_image("bloom", engine.width, engine.height));
        make_image("bloom_primary", engine.width, engine.height);
        make_image("bloom_secondary", engine.width, engine.height);
    }
}

// Each draw resets posed_joints to the rest joints before compute_joint_matrices. The matrices
// then start from the mesh's rest pose and the pose blended into scratch_ by advance.
void Layer::draw(float t, const Matrix4& world_to_clip, const std::string& target, const std::string& bloom_target) {
    if (!usable_) return;
    Node& render = node(render_name_);
    render.uniform("time", t);
    object_to_world = animation->transform_at(t);
    render.uniform("object_to_clip", world_to_clip * object_to_world);

    advance(t);
    posed_joints = mesh.joints;
    compute_joint_matrices(joint_matrices, posed_joints, mesh.bones, mesh.joint_offsets, scratch_.angles,
                           scratch_.scales, scratch_.offsets, mesh.inverse_bind, image_aspect);
    upload_pose();

    // Outputs are redirected only when the target is not "screen", and restored after run, so
    // every draw and bind starts from "screen" and "bloom". In two-camera mode the first pass
    // draws to "primary" and "bloom_primary".
    const bool redirected = target != "screen";
    if (redirected) {
        render.output("out_color", image(target));
        if (description_.bloom) render.output("out_bloom", image(bloom_target));
    }
    render.run();
    if (redirected) {
        render.output("out_color", image("screen"));
        if (description_.bloom) render.output("out_bloom", image("bloom"));
    }
}

// Only blends the pose at t into scratch_. No GL work is done here.
void Layer::advance(float t) {
    if (usable_) blend_poses(animation->pose_at(t), pose_angles, pose_scales, pose_offsets, scratch_);
}

void Layer::upload_pose() { buffer(pose_name_).replace(joint_matrices); }

// Reads the mesh and pose files completely before changing anything. An incomplete read or a mesh
// without joints returns false and leaves the layer as it was.
bool Layer::reload_files() {
    if (!usable_) return false;
    MeshRead read = load_mesh_file(path + ".luu");
    if (read.status != ReadStatus::complete || read.mesh.joints.empty()) return false;
    std::vector<std::vector<float>> new_angles, new_scales;
    std::vector<std::vector<Vector<3, float>>> new_offsets;
    if (load_pose_file(path + ".ele", new_angles, new_scales, new_offsets) != ReadStatus::complete) return false;

    // The picture is loaded again only when the mesh names a different image path.
    const bool new_picture = read.mesh.image_path != mesh.image_path;
    mesh = std::move(read.mesh);
    pose_angles = std::move(new_angles);
    pose_scales = std::move(new_scales);
    pose_offsets = std::move(new_offsets);
    scratch_ = make_pose_scratch(pose_angles);
    posed_joints = mesh.joints;
    joint_matrices.assign(mesh.joints.size(), Matrix4::identity());  // the pose buffer follows at the next draw

    buffer(name + ".verts").replace(mesh.vertices);
    buffer(name + ".weights").replace(mesh.weights);
    buffer(name + ".joints").replace(mesh.joint_ids);
    buffer(name + ".indices").replace(mesh.triangles);
    Node& render = node(render_name_);
    // The draw count follows the new triangle count, since the index buffer's contents were
    // replaced.
    render.count = static_cast<std::int32_t>(mesh.triangles.size());
    if (new_picture) {
        texture_name = after_last_slash(mesh.image_path);
        const Image& own = load_image(texture_name, mesh.image_path, true);
        render.texture("image", description_.own_fallback ? fallback_picture() : own, description_.sampler);
    }
    // The pivot is set again because joint 0 may have moved in the new mesh.
    animation->set_pivot(image_aspect, mesh.joints[0]);
    return true;
}

void Layer::reload_description(const Engine& engine) {
    if (!usable_) return;
    std::vector<std::string> problems;
    LayerDescription fresh = read_layer_description(layer_description_file(path), problems);
    log_problems(problems);
    // A picture the description no longer gives stops showing.
    Node& render = node(render_name_);
    // bind_extras sets only the uniforms the fresh description gives. A uniform that was dropped
    // would keep its old picture, so it is pointed at the fallback texel first.
    for (const DescribedPicture& old : description_.pictures) {
        const auto kept = std::find_if(fresh.pictures.begin(), fresh.pictures.end(),
                                       [&](const DescribedPicture& now) { return now.uniform == old.uniform; });
        if (kept == fresh.pictures.end()) render.texture(old.uniform.c_str(), fallback_picture(), old.sampler);
    }
    description_ = std::move(fresh);
    bind();
    bind_extras(engine, true);
}

// Lists the mesh's picture first, then the described ones. free_layers drops each of these
// pictures once no texture handle uses it.
std::vector<std::string> Layer::picture_names() const {
    std::vector<std::string> names = {texture_name};
    names.insert(names.end(), extra_names_.begin(), extra_names_.end());
    return names;
}
