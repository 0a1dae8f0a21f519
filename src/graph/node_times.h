// GPU times, for authors and for measuring a machine, from one ring of GL
// timestamp queries: a pair around each frame's GL work and a pair around
// each node run, read eight frames later when the frame's slot comes round
// again, so nothing waits. Kept: the times of the last kKeptTimes frames and,
// per node name, of its last kKeptTimes runs (for the percentiles at exit),
// the newest frame's time (the overlay's clock) and a smoothed time per
// frame of each node (the overlay's costliest nodes). Memory stays bounded
// however long the program runs. Off, a run costs one test of a flag.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// How many of a series' newest times are kept: four and a half minutes of a
// node run once a frame at 60 frames a second.
inline constexpr std::size_t kKeptTimes = 16384;

// The newest kKeptTimes times of a series, in milliseconds, and how many there were.
struct RecentTimes {
    std::vector<float> kept;  // a ring once full
    std::size_t total = 0;
};

void add_time(RecentTimes& times, double ms);
// The nearest-rank percentile p (0 to 100) of the kept times: the smallest
// with at least p percent at or below it; 0 when none is kept.
double percentile(const RecentTimes& times, double p);
// The longest kept time; 0 when none is kept.
double longest(const RecentTimes& times);
// " (percentiles over the last N)" once older times were dropped, else empty.
std::string kept_times_note(const RecentTimes& times);

struct NodeCost {
    std::string name;
    double ms = 0;  // GPU time a frame, smoothed over the last frames
};

// Starts or stops timing; stopping deletes the queries and forgets the figures.
void set_node_timing(bool on);
bool node_timing_on();
// Stamps the start of a frame's GL work; nothing while timing is off.
void begin_timed_frame();
// Around one run of the node registered as name (between them exactly one
// draw or dispatch); nothing while timing is off.
void begin_node_timing(const std::string& name);
void end_node_timing();
// Stamps the end of the frame's GL work (after its present), flushes, and
// collects the frame that used the next slot before.
void end_timed_frame();
// The GPU milliseconds of the newest frame collected; 0 before the first.
double last_frame_gpu_ms();
// The GPU times of the frames begun and ended while timing was on; collects
// every frame still outstanding.
const RecentTimes& frame_gpu_times();
// The count costliest nodes of the last frames, costliest first.
std::vector<NodeCost> costliest_nodes(std::size_t count);
// "node NAME: GPU p50 X ms, p99 Y ms, runs N" for every node timed, by p50,
// costliest first, with kept_times_note once runs were dropped; collects
// every frame still outstanding.
std::vector<std::string> node_time_lines();
// How many times are kept, frames and every node's runs together.
std::size_t kept_gpu_times();
