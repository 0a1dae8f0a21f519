// Frame times of the real-time loop, for measuring a machine: the GPU time
// of each frame's GL work (a GL_TIME_ELAPSED query around it, read a few
// frames later so nothing waits) and the CPU time of the frame (the loop
// thread's wall clock from composing to the end of present). Kept only
// when VELMORA_FRAME_TIMES is set; one line at the end.
#pragma once

#include <GL/gl.h>

#include <chrono>
#include <string>
#include <vector>

struct FrameTimes {
    bool enabled = false;
    std::vector<GLuint> queries;  // a ring; frame k uses queries[k % size]
    long frames = 0;
    std::vector<double> gpu_ms, cpu_ms;
    std::chrono::steady_clock::time_point frame_started;
};

// Enabled when the environment variable VELMORA_FRAME_TIMES is set and not "0".
FrameTimes start_frame_times();
void begin_frame(FrameTimes& times);
void end_frame(FrameTimes& times);
// "frame times over N frames: GPU p50 A ms, p99 B ms, max C ms; CPU p50 ..."
// (reads the outstanding queries); empty when not enabled or no frame ran.
std::string frame_time_summary(FrameTimes& times);
// Deletes the queries.
void stop_frame_times(FrameTimes& times);
