// Frame times of the real-time loop, for measuring a machine: the GPU time
// of each frame's GL work (from the GPU timing ring, graph/node_times.h,
// which the loop keeps on meanwhile) and the CPU time of the frame (the
// loop thread's wall clock from composing to the end of present), over the
// last kKeptTimes frames. Kept only when VELMORA_FRAME_TIMES is set; one
// line at the end.
#pragma once

#include <chrono>
#include <string>

#include "graph/node_times.h"

struct FrameTimes {
    bool enabled = false;
    RecentTimes cpu_ms;
    std::chrono::steady_clock::time_point frame_started;
};

// Enabled when the environment variable VELMORA_FRAME_TIMES is set and not "0".
FrameTimes start_frame_times();
void begin_frame(FrameTimes& times);
void end_frame(FrameTimes& times);
// "frame times over N frames: GPU p50 A ms, p99 B ms, max C ms; CPU p50 ..."
// (with kept_times_note once frames were dropped; the GPU ring's outstanding
// frames are collected); empty when not enabled or no frame ran.
std::string frame_time_summary(const FrameTimes& times);
