// Reload on save: while the demo plays in real time the asset tree is
// watched, and a file that changed is read again once it has been quiet for
// kQuietTime (editors save in several steps; a burst gives one reload). A
// shader rebuilds every node built from it or including it (the F5 rules:
// uniforms kept, a broken build keeps the old program), a picture is decoded
// again into the same image, a mesh or pose file gives its layers new
// buffers, a layer description is applied to its layers, the direction file
// gives new keys for every record and, when its entries changed, builds and
// frees their layers at once. A file that fails
// to read keeps the old data and is read again on its next change; one that
// is deleted, renamed away or replaced by a folder keeps its old data too.
// Files nothing uses are ignored. Runs between frames, on the GL thread.
#pragma once

#include <chrono>
#include <map>
#include <string>

#include "platform/platform.h"

struct DemoScene;

inline constexpr std::chrono::milliseconds kQuietTime{150};

struct AssetWatch {
    platform::FolderWatch* folder = nullptr;  // null: not watching
    std::map<std::string, std::chrono::steady_clock::time_point> changed;  // "assets/..." -> its last notice
};

// Starts watching the asset tree; when the system refuses, one warning says
// so and the demo runs without reloads.
void start_asset_watch(AssetWatch& watch);
// Takes the notices that arrived and reloads every file quiet since
// kQuietTime; true when something was read again (a held picture is redrawn).
bool reload_changed_assets(AssetWatch& watch, DemoScene& scene);
// Stops watching; harmless when not watching.
void stop_asset_watch(AssetWatch& watch);

// Does now what a change of the asset file at path ("assets/...") does; false
// when nothing in the scene uses it.
bool reload_asset(const std::string& path, DemoScene& scene);
// Does now what a change of the direction file to text does, without reading
// the file (the editor's own writes show at once).
void apply_direction_text(const std::string& text, DemoScene& scene);
