// Reloading the asset files that changed while the demo plays.
#include "demo/reload.h"

#include <filesystem>
#include <system_error>

#include "graph/image.h"
#include "base/log.h"
#include "base/utf8_path.h"
#include "demo/demo.h"
#include "demo/direction_reader.h"
#include "demo/entry_changes.h"
#include "assets/asset_path.h"
#include "graph/registry.h"
#include "graph/shader_include.h"
#include "graph/texture_renewal.h"

namespace {

constexpr LogSite kReloadLogSite{"reload", 0};

// The asset name that changed paths are compared with to find the direction file.
constexpr const char* kDirection = "assets/direction";

bool is_file(const std::string& path) {
    // The error_code overload does not throw: a path that cannot be examined counts as no file.
    std::error_code error;
    return std::filesystem::is_regular_file(utf8_path(asset_path(path)), error);
}

// Nodes built from path or including it, in name order.
std::vector<Node*> shader_users(const std::string& path) {
    std::vector<Node*> users;
    for_each_node([&](const std::string&, Node& record) {
        // Nodes without a path are left out.
        if (!record.path.empty() && shader_reads_file(record.path, path)) users.push_back(&record);
    });
    return users;
}

std::vector<Image*> picture_users(const std::string& path) {
    std::vector<Image*> users;
    for_each_image([&](const std::string&, Image& record) {
        // Only an exact path match counts.
        if (record.path == path) users.push_back(&record);
    });
    return users;
}

std::vector<Layer*> mesh_users(const std::string& path, DemoScene& scene) {
    std::vector<Layer*> users;
    for (Layer& layer : scene.layers)
        if (layer.path + ".luu" == path || layer.path + ".ele" == path) users.push_back(&layer);
    return users;
}

std::vector<Layer*> description_users(const std::string& path, DemoScene& scene) {
    std::vector<Layer*> users;
    for (Layer& layer : scene.layers)
        if (layer_description_file(layer.path) == path) users.push_back(&layer);
    return users;
}

void reload_pictures(const std::vector<Image*>& pictures, DemoScene& scene) {
    for (Image* picture : pictures) {
        GLuint64 old_handles[kSamplerCount];
        // The old handles are kept so renew_texture_handles can put the new ones wherever the old
        // ones were used.
        std::copy(std::begin(picture->handles), std::end(picture->handles), old_handles);
        // A picture that fails to reload is left as it was, and its layers keep their aspect.
        if (!reload_picture(*picture)) continue;
        renew_texture_handles(old_handles, *picture);
        // A layer turns about its picture's shape: follow a new size.
        for (Layer& layer : scene.layers) {
            // A width of zero is skipped so the aspect is never divided by zero; 512 wide and 256
            // high gives 0.5.
            if (&image(layer.texture_name) != picture || picture->width <= 0) continue;
            layer.image_aspect = static_cast<float>(picture->height) / static_cast<float>(picture->width);
            layer.animation->set_pivot(layer.image_aspect, layer.mesh.joints[0]);
        }
    }
}

// New key lists for every record, from the file or from text, its contents;
// when entries were added, removed, renamed or moved, their layers are built
// and freed too.
void reload_direction(DemoScene& scene, const std::string* text = nullptr) {
    // The file is read into fresh lists, so a failed or short read leaves the scene's keys
    // untouched.
    std::vector<Animation> animations;
    std::vector<DirectionEntry> entries;
    const ReadStatus read = text ? read_direction_text(*text, kDirection, animations, entries)
                                 : read_direction_file(kDirection, animations, entries);
    if (read != ReadStatus::complete) return;  // the reader said why
    if (animations.size() < kRequiredRecords) {
        log_warning(kReloadLogSite, std::string("'") + kDirection + "' has " + std::to_string(animations.size()) +
                                          " records; the demo needs at least " + std::to_string(kRequiredRecords) +
                                          ": the old keys stay.");
        return;
    }
    // When the entries differ, layers are rebuilt and freed with the new records.
    if (entries != scene.entries) {
        apply_entry_changes(scene, std::move(entries), std::move(animations));
        return;
    }
    // When the entries are the same, only the key lists move into the existing records, so each
    // record keeps its address and the Animation pointers that layers hold stay valid.
    for (std::size_t i = 0; i < animations.size(); ++i) {
        Animation& kept = scene.animations[i];
        kept.position_keys = std::move(animations[i].position_keys);
        kept.pose_keys = std::move(animations[i].pose_keys);
        kept.rotation.keys = std::move(animations[i].rotation.keys);
        kept.scale.keys = std::move(animations[i].scale.keys);
    }
}

}  // namespace

void start_asset_watch(AssetWatch& watch) {
    std::string folder = asset_path("assets/");
    // Drops the trailing '/' that "assets/" brings, so the folder is named without it.
    folder.pop_back();
    std::string why;
    watch.folder = platform::watch_folder(folder, why);
    if (!watch.folder)
        log_warning(kReloadLogSite, "cannot watch '" + folder + "' (" + why + "): files are not reloaded when they change.");
}

bool reload_changed_assets(AssetWatch& watch, DemoScene& scene) {
    if (!watch.folder) return false;
    bool reloaded = false;
    const auto now = std::chrono::steady_clock::now();
    std::string path;
    while (platform::next_changed_path(watch.folder, path)) watch.changed["assets/" + path] = now;
    for (auto entry = watch.changed.begin(); entry != watch.changed.end();) {
        // A path is reloaded only after kQuietTime has passed since its last change, so a burst of
        // saves gives one reload.
        if (now - entry->second < kQuietTime) {
            ++entry;
            continue;
        }
        const std::string quiet = entry->first;
        entry = watch.changed.erase(entry);
        // reload_asset is called before the ||, so every quiet path is reloaded even after an
        // earlier one returned true.
        reloaded = reload_asset(quiet, scene) || reloaded;
    }
    return reloaded;
}

void stop_asset_watch(AssetWatch& watch) {
    platform::close_folder_watch(watch.folder);
    watch.folder = nullptr;
    // Clearing the pending paths keeps old changes from being reloaded after a later start.
    watch.changed.clear();
}

bool reload_asset(const std::string& path, DemoScene& scene) {
    const std::vector<Node*> shaders = shader_users(path);
    const std::vector<Image*> pictures = picture_users(path);
    const std::vector<Layer*> layers = mesh_users(path, scene);
    const std::vector<Layer*> described = description_users(path, scene);
    const bool direction = path == kDirection;
    // A path that no node, picture, layer or direction uses is ignored and returns false.
    if (shaders.empty() && pictures.empty() && layers.empty() && described.empty() && !direction) return false;
    // A missing file still counts as handled: the demo keeps the data it already has and returns
    // true.
    if (!is_file(path)) {
        log_warning(kReloadLogSite, "'" + path + "' is gone or no longer a file: the demo keeps what it read.");
        return true;
    }
    log_line("ORVANE: Reloading '" + path + "'.");
    // Users are collected before anything reloads, and the order is shaders, pictures, meshes,
    // descriptions, then direction.
    for (Node* shader : shaders) shader->reload();
    reload_pictures(pictures, scene);
    for (Layer* layer : layers) layer->reload_files();
    for (Layer* layer : described) layer->reload_description(scene.engine);
    if (direction) reload_direction(scene);
    return true;
}

// The text stands in for the direction file's contents and goes through the same checks.
void apply_direction_text(const std::string& text, DemoScene& scene) { reload_direction(scene, &text); }
