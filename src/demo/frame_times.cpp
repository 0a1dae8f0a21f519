// CPU clocks per frame and the GPU ring's frame times, summed up as percentiles.
#include "demo/frame_times.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The text is formatted into 160 chars, and snprintf truncates anything longer. A result reads
// like "GPU p50 1.250 ms, p99 3.100 ms, max 4.000 ms".
std::string describe(const char* what, const RecentTimes& values) {
    char text[160];
    std::snprintf(text, sizeof text, "%s p50 %.3f ms, p99 %.3f ms, max %.3f ms", what, percentile(values, 50),
                  percentile(values, 99), longest(values));
    return text;
}

}  // namespace

FrameTimes start_frame_times() {
    FrameTimes times;
    const char* wanted = std::getenv("VELMORA_FRAME_TIMES");
    // Any non-empty value other than exactly "0" enables timing, so "00" and "false" enable it
    // too.
    times.enabled = wanted != nullptr && *wanted != '\0' && std::strcmp(wanted, "0") != 0;
    return times;
}

void begin_frame(FrameTimes& times) {
    if (times.enabled) times.frame_started = std::chrono::steady_clock::now();
}

// Measures from the last begin_frame, so each frame needs a begin_frame before its end_frame.
void end_frame(FrameTimes& times) {
    if (!times.enabled) return;
    add_time(times.cpu_ms,
             std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - times.frame_started).count());
}

std::string frame_time_summary(const FrameTimes& times) {
    // With no frame timed the result is empty and callers print nothing.
    if (!times.enabled || times.cpu_ms.total == 0) return "";
    return "frame times over " + std::to_string(times.cpu_ms.total) + " frames" + kept_times_note(times.cpu_ms) +
           ": " + describe("GPU", frame_gpu_times()) + "; " + describe("CPU", times.cpu_ms);
}
