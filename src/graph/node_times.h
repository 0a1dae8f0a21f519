// GPU time of every node run, for authors: a pair of GL timestamps around
// each run, read eight frames later when the frame's slot comes round again,
// so nothing waits. Kept per node name: the time of each run (for the
// percentiles at exit) and a smoothed time per frame (for the overlay's
// costliest nodes). Off, a run costs one test of a flag.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct NodeCost {
    std::string name;
    double ms = 0;  // GPU time a frame, smoothed over the last frames
};

// Starts or stops timing; stopping deletes the queries and forgets the figures.
void set_node_timing(bool on);
bool node_timing_on();
// Around one run of the node registered as name (between them exactly one
// draw or dispatch); nothing while timing is off.
void begin_node_timing(const std::string& name);
void end_node_timing();
// Ends the frame's timing: collects the frame that used this slot before.
void end_node_timing_frame();
// The count costliest nodes of the last frames, costliest first.
std::vector<NodeCost> costliest_nodes(std::size_t count);
// "node NAME: GPU p50 X ms, p99 Y ms, runs N" for every node timed, by p50,
// costliest first; collects every frame still outstanding.
std::vector<std::string> node_time_lines();
