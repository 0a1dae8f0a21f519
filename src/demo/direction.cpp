// The direction file's records and layers, with the loading screen.
#include "demo/direction.h"

#include "assets/picture.h"
#include "demo/direction_reader.h"
#include "engine/engine.h"
#include "graph/registry.h"
#include "platform/platform.h"

void load_direction(const std::string& path, std::vector<Animation>& animations, std::vector<Layer>& layers,
                    Engine& engine, std::vector<DirectionEntry>* entries_read) {
    layers.clear();
    std::vector<DirectionEntry> entries;
    read_direction_file(path, animations, entries);
    if (entries_read) *entries_read = entries;
    if (platform::termination_requested()) return;
    // Layers keep pointers into this list: it is not resized from here on.
    layers.reserve(entries.size());
    // The pictures decode on a second thread while the layers are built and the loading screen drawn.
    std::vector<std::string> pictures = layer_picture_files("assets/gfx/popotit/pilotti");
    for (const DirectionEntry& entry : entries) {
        if (entry.name.empty() || is_placeholder(entry)) continue;
        for (std::string& file : layer_picture_files(entry.path)) pictures.push_back(std::move(file));
    }
    prefetch_pictures(std::move(pictures));

    Animation pilot_animation;
    Layer pilot(pilot_animation, "pilotti", "assets/gfx/popotit/pilotti", engine);
    const float aspect = static_cast<float>(engine.height) / static_cast<float>(engine.width);
    if (pilot.usable()) {
        Node& pilot_node = node("pilotti.render");
        // Its description gave the mask already; the loading screen names it once more.
        if (has_image("pilotti_maski.png")) pilot_node.texture("mask", image("pilotti_maski.png"), anisotropic);
        pilot_node.uniform("time", 0.0f);
    }

    const auto entry_count = static_cast<float>(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Ctrl-C or SIGTERM ends loading between layers; the caller ends the run.
        if (platform::termination_requested()) break;
        const DirectionEntry& entry = entries[i];
        if (!entry.name.empty() && !is_placeholder(entry)) {
            Layer layer(animations[i], entry.name, entry.path, engine);
            if (layer.usable()) layers.push_back(std::move(layer));
        }
        engine.present();  // closing the window does not stop loading
        if (i == 0) {
            animations[0].setup_camera(aspect);
            Node& final_pass = node("final");
            final_pass.uniform("lift", Vector<3, float>{0, 0, 0});
            final_pass.uniform("gain", Vector<3, float>{1, 1, 1});
            final_pass.uniform("gamma", Vector<3, float>{1, 1, 1});
            final_pass.uniform("time", 0.0f);
        }
        if (!pilot.usable() || platform::termination_requested()) continue;
        node("pilotti.render").uniform("load", static_cast<float>(i) / entry_count);
        pilot.draw(0.0f, camera_to_clip(animations[0], 0.0f), "screen", "bloom");
    }
    drop_prefetched_pictures();  // those of layers that were left out
}
