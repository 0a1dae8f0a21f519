// Building and freeing layers as the direction file's entries change.
#include "demo/entry_changes.h"

#include <algorithm>

#include "base/log.h"
#include "demo/demo.h"
#include "graph/registry.h"
#include "graph/texture_renewal.h"

namespace {

// The node and buffers of the layers named name; none of them may be drawn again.
void free_named_resources(const std::string& name) {
    remove_node(name + ".render");
    for (const char* role : {".verts", ".weights", ".joints", ".indices", ".pose"}) remove_buffer(name + role);
}

// Frees the layers that are gone; a name a kept layer still has keeps its
// resources (layers of one name share them). Pictures go last, once no
// node is left that shows them.
void free_layers(const std::vector<Layer>& gone, const std::vector<Layer*>& kept) {
    std::vector<std::string> pictures;
    for (const Layer& layer : gone) {
        log_line("ORVANE: layer '" + layer.name + "' is freed.");
        const auto same_name = [&](const Layer* other) { return other && other->name == layer.name; };
        if (std::any_of(kept.begin(), kept.end(), same_name)) continue;
        free_named_resources(layer.name);
        for (const std::string& picture : layer.picture_names()) pictures.push_back(picture);
    }
    for (const std::string& picture : pictures)
        if (has_image(picture) && texture_handle_users(image(picture)) == 0) remove_image(picture);
}

}  // namespace

std::vector<int> match_entries(const std::vector<DirectionEntry>& before, const std::vector<DirectionEntry>& after) {
    std::vector<int> moves(before.size(), -1);
    std::vector<bool> taken(after.size(), false);
    for (std::size_t i = 0; i < before.size() && i < after.size(); ++i)
        if (before[i] == after[i]) moves[i] = static_cast<int>(i), taken[i] = true;
    for (std::size_t i = 0; i < before.size(); ++i) {
        for (std::size_t j = 0; moves[i] < 0 && j < after.size(); ++j)
            if (!taken[j] && before[i] == after[j]) moves[i] = static_cast<int>(j), taken[j] = true;
    }
    return moves;
}

void apply_entry_changes(DemoScene& scene, std::vector<DirectionEntry> entries, std::vector<Animation> animations) {
    const std::vector<int> moves = match_entries(scene.entries, entries);
    // The kept layers by their new record; the others are gone.
    std::vector<Layer*> kept(entries.size(), nullptr);
    std::vector<Layer> gone;
    for (Layer& layer : scene.layers) {
        const auto record = static_cast<std::size_t>(layer.animation - scene.animations.data());
        const int moved = record < moves.size() ? moves[record] : -1;
        if (moved >= 0) kept[static_cast<std::size_t>(moved)] = &layer;
        else gone.push_back(layer);
    }
    free_layers(gone, kept);

    // Layers point into the records: the new list is in place before any is built.
    scene.animations = std::move(animations);
    std::vector<bool> matched(entries.size(), false);
    for (int moved : moves)
        if (moved >= 0) matched[static_cast<std::size_t>(moved)] = true;
    std::vector<Layer> layers;
    layers.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Animation& record = scene.animations[i];
        if (kept[i]) {
            layers.push_back(std::move(*kept[i]));
            layers.back().animation = &record;
            record.set_pivot(layers.back().image_aspect, layers.back().mesh.joints[0]);
            continue;
        }
        // An entry that stayed without a layer (it could not be built) is not tried again.
        if (matched[i] || entries[i].name.empty() || is_placeholder(entries[i])) continue;
        Layer layer(record, entries[i].name, entries[i].path, scene.engine);
        if (!layer.usable()) continue;
        log_line("ORVANE: layer '" + entries[i].name + "' (entry " + std::to_string(i) + ") is built.");
        layers.push_back(std::move(layer));
    }
    scene.layers = std::move(layers);
    const float aspect = static_cast<float>(scene.engine.height) / static_cast<float>(scene.engine.width);
    scene.animations[0].setup_camera(aspect);
    set_up_camera_records(scene);
    scene.entries = std::move(entries);
    scene.entry_moves = moves;
}
