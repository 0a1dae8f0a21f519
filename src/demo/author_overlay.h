// What the author's overlay says: beat, bar and section, the frame rate and
// the last frame's CPU and GPU milliseconds, the camera mode, paused or
// looping, and the last shader error until the shaders build again. The
// engine draws the lines (engine/hud.h); this only writes them.
#pragma once

#include <GL/gl.h>

#include <chrono>
#include <string>
#include <vector>

#include "demo/camera.h"
#include "graph/node_times.h"
#include "demo/transport.h"

inline constexpr int kOverlayQueryRing = 4;

// Frame timing for the overlay: a GL timestamp at each frame's start and
// end (timestamps, so a GL_TIME_ELAPSED query around the same frame still
// works), read a few frames later once available so nothing waits; the CPU
// time and the frame rate from a steady clock. No GL object until shown.
struct OverlayClock {
    using Time = std::chrono::steady_clock::time_point;
    GLuint queries[2 * kOverlayQueryRing] = {};
    bool pending[kOverlayQueryRing] = {};
    long frame = 0;
    bool timing = false;  // this frame's start was stamped
    Time frame_started{}, rate_started{};
    long rate_frames = 0;
    double fps = 0.0, cpu_ms = 0.0, gpu_ms = 0.0;
};

// Stamps the start of a frame when the overlay is shown.
void begin_overlay_frame(OverlayClock& clock, bool shown);
// Stamps its end (after present) and updates the figures.
void end_overlay_frame(OverlayClock& clock);
// Deletes the queries.
void stop_overlay_clock(OverlayClock& clock);

// What the overlay shows for the frame at beat; transport is null in an
// offline render.
std::vector<std::string> overlay_lines(float beat, const std::vector<Section>& sections, const Transport* transport,
                                       CameraMode camera_mode, const OverlayClock& clock,
                                       const std::string& shader_error);

// lines with the costliest nodes after them, one a line with its GPU
// milliseconds a frame.
std::vector<std::string> with_node_costs(std::vector<std::string> lines, const std::vector<NodeCost>& costs);
