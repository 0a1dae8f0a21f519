// GL timer queries and CPU clocks per frame, summed up as percentiles.
#include "demo/frame_times.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gl/gl_loader.h"

namespace {

constexpr std::size_t kQueryRing = 8;

void collect_gpu(FrameTimes& times, long frame) {
    GLuint64 nanoseconds = 0;
    glGetQueryObjectui64v(times.queries[static_cast<std::size_t>(frame) % kQueryRing], GL_QUERY_RESULT, &nanoseconds);
    times.gpu_ms.push_back(static_cast<double>(nanoseconds) * 1e-6);
}

// Nearest rank: the smallest value with at least p percent at or below it.
double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

std::string describe(const char* what, const std::vector<double>& values) {
    char text[160];
    std::snprintf(text, sizeof text, "%s p50 %.3f ms, p99 %.3f ms, max %.3f ms", what, percentile(values, 50),
                  percentile(values, 99), *std::max_element(values.begin(), values.end()));
    return text;
}

}  // namespace

FrameTimes start_frame_times() {
    FrameTimes times;
    const char* wanted = std::getenv("VELMORA_FRAME_TIMES");
    times.enabled = wanted != nullptr && *wanted != '\0' && std::strcmp(wanted, "0") != 0;
    if (!times.enabled) return times;
    times.queries.resize(kQueryRing);
    glGenQueries(static_cast<GLsizei>(kQueryRing), times.queries.data());
    return times;
}

void begin_frame(FrameTimes& times) {
    if (!times.enabled) return;
    // The query this frame reuses belongs to a frame long finished.
    if (times.frames >= static_cast<long>(kQueryRing)) collect_gpu(times, times.frames - static_cast<long>(kQueryRing));
    times.frame_started = std::chrono::steady_clock::now();
    glBeginQuery(GL_TIME_ELAPSED, times.queries[static_cast<std::size_t>(times.frames) % kQueryRing]);
}

void end_frame(FrameTimes& times) {
    if (!times.enabled) return;
    glEndQuery(GL_TIME_ELAPSED);
    times.cpu_ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - times.frame_started).count());
    ++times.frames;
}

std::string frame_time_summary(FrameTimes& times) {
    if (!times.enabled || times.frames == 0) return "";
    for (long frame = std::max(0L, times.frames - static_cast<long>(kQueryRing)); frame < times.frames; ++frame)
        collect_gpu(times, frame);
    return "frame times over " + std::to_string(times.frames) + " frames: " + describe("GPU", times.gpu_ms) + "; " +
           describe("CPU", times.cpu_ms);
}

void stop_frame_times(FrameTimes& times) {
    if (!times.queries.empty()) glDeleteQueries(static_cast<GLsizei>(times.queries.size()), times.queries.data());
    times.queries.clear();
}
