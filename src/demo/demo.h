// The demo main: the Engine, the choreography, the rest of the render graph
// (camera targets, cross-fade, noise, particles), then the frame loop that
// follows the music clock until beat 308 or a quit.
#pragma once

#include <GL/gl.h>

#include <functional>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "demo/animation.h"
#include "demo/camera.h"
#include "demo/direction_reader.h"
#include "demo/layer.h"
#include "engine/engine.h"

struct DemoOptions {
    int width = 1920;
    int height = 1080;
    DisplayMode display_mode = DisplayMode::fullscreen;
    long frames = -1;  // stop after this many demo frames; -1 runs to the end
    // Offline render into this MP4 on a frame clock; empty: real time on the music clock.
    std::string render_path;
    double fps = 60.0;
    bool lossless = false;  // the render in H.264 lossless (RGB)
    double from_beat = 0.0;
    double to_beat = 308.0;
    // The real-time mode loops beats [loop_from, loop_to) when loop_to > loop_from.
    double loop_from = 0.0, loop_to = 0.0;
    bool hud = false;  // the author's overlay from the start; in a render, burned into the frames
    bool watch = true;  // real time: reload asset files when they change
    bool edit = false;  // real time: edit mode from the start (E toggles it)
};

// Everything a frame of the demo reads and keeps between frames.
struct DemoScene {
    explicit DemoScene(Engine& engine_) : engine(engine_) {}

    Engine& engine;
    std::vector<Animation> animations;
    std::vector<Layer> layers;
    std::vector<DirectionEntry> entries;  // as the direction file was last read
    // Set by a reload that moved or removed entries: where each old record
    // went (-1: gone), for whoever follows a record; emptied by them.
    std::vector<int> entry_moves;
    std::mt19937 rng;  // default seed: every run draws the same numbers
    GLuint noise = 0;  // the 3D noise texture, outside the registry
    std::vector<Vector<4, float>> emitters = std::vector<Vector<4, float>>(4);
    CameraMode camera_mode = CameraMode::one_camera;
    std::int32_t first_to_emit = 0;
};

// Records the composition reads by index: cameras 0 and 4, grading 1 to 3,
// emitters 5 to 8.
inline constexpr std::size_t kRequiredRecords = 9;

// Loads the direction file and builds the demo's graph. False (with one
// error line) when the direction file has fewer than kRequiredRecords
// records, and (silently) when a termination request ended the loading.
bool build_demo_graph(DemoScene& scene);

// Camera records as the composition reads them: 4 at the render aspect, the
// emitters 5 to 8 at aspect 1 (record 0 is set up while the file loads).
void set_up_camera_records(DemoScene& scene);

// Draws the frame for beat t into "screen" and "bloom".
void compose_frame(DemoScene& scene, float t);
// Clears the image "depth" that every layer draws with to the farthest depth.
void clear_scene_depth();
// Leaves the scene as compose_frame at t would, drawing nothing: the same
// random draws, layer poses, camera mode, particle simulation and emission.
void advance_frame(DemoScene& scene, float t);

class MusicPlayer;
// Called in the real-time loop with each frame's beat as soon as it is read, before drawing it.
using FrameObserver = std::function<void(float beat)>;
// The real-time loop: the music is the clock, until beat 308, a quit or
// options.frames presented frames; the time keys and the overlay act on it.
void play_in_real_time(DemoScene& scene, const DemoOptions& options, MusicPlayer& music,
                       const FrameObserver& observe = {});

// Runs the demo; returns the exit code (non-zero when a termination request
// ended the loading).
int demo_main(const DemoOptions& options);
