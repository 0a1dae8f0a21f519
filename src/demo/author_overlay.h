// What the author's overlay says: beat, bar and section, the frame rate and
// the last frame's CPU and GPU milliseconds, the camera mode, paused or
// looping, and the last shader error until the shaders build again. The
// engine draws the lines (engine/hud.h); this only writes them.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "demo/camera.h"
#include "graph/node_times.h"
#include "demo/transport.h"

// Frame timing for the overlay: the CPU time and the frame rate from a
// steady clock, the GPU time of the newest frame the GPU timing ring has
// read back (graph/node_times.h; a few frames old, so nothing waits).
struct OverlayClock {
    using Time = std::chrono::steady_clock::time_point;
    bool timing = false;  // this frame's start was taken
    Time frame_started{}, rate_started{};
    long rate_frames = 0;
    double fps = 0.0, cpu_ms = 0.0, gpu_ms = 0.0;
};

// Takes the start of a frame when the overlay is shown.
void begin_overlay_frame(OverlayClock& clock, bool shown);
// Takes its end (after present and end_timed_frame) and updates the figures.
void end_overlay_frame(OverlayClock& clock);

// What the overlay shows for the frame at beat; transport is null in an
// offline render.
std::vector<std::string> overlay_lines(float beat, const std::vector<Section>& sections, const Transport* transport,
                                       CameraMode camera_mode, const OverlayClock& clock,
                                       const std::string& shader_error);

// lines with the costliest nodes after them, one a line with its GPU
// milliseconds a frame.
std::vector<std::string> with_node_costs(std::vector<std::string> lines, const std::vector<NodeCost>& costs);
