// Timestamps around node runs and what they add up to.
#include "graph/node_times.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "gl/gl_loader.h"

namespace {

constexpr std::size_t kFrameRing = 8;
constexpr double kSmoothing = 0.1;  // weight of the newest frame in NodeCost::ms

struct TimedNode {
    std::vector<double> runs_ms;
    double frame_ms = 0;     // this collected frame's sum
    double smoothed_ms = 0;
    bool seen = false;
};

struct FrameSlot {
    std::vector<GLuint> queries;         // start and end per run, made as needed
    std::vector<TimedNode*> runs;        // whose run each pair timed
    bool pending = false;
};

struct NodeTiming {
    bool on = false;
    std::map<std::string, TimedNode> nodes;
    FrameSlot slots[kFrameRing];
    std::size_t frame = 0;
    bool in_run = false;
};

NodeTiming& timing() {
    static NodeTiming state;
    return state;
}

FrameSlot& current_slot() { return timing().slots[timing().frame % kFrameRing]; }

// Reads the slot's frame (long finished) into the figures.
void collect(FrameSlot& slot) {
    if (!slot.pending) return;
    slot.pending = false;
    for (auto& [name, node] : timing().nodes) node.frame_ms = 0;
    for (std::size_t run = 0; run < slot.runs.size(); ++run) {
        GLuint64 start = 0, end = 0;
        glGetQueryObjectui64v(slot.queries[2 * run], GL_QUERY_RESULT, &start);
        glGetQueryObjectui64v(slot.queries[2 * run + 1], GL_QUERY_RESULT, &end);
        const double ms = end > start ? static_cast<double>(end - start) * 1e-6 : 0.0;
        slot.runs[run]->runs_ms.push_back(ms);
        slot.runs[run]->frame_ms += ms;
    }
    for (auto& [name, node] : timing().nodes) {
        node.smoothed_ms = node.seen ? node.smoothed_ms + kSmoothing * (node.frame_ms - node.smoothed_ms) : node.frame_ms;
        node.seen = node.seen || node.frame_ms > 0;
    }
    slot.runs.clear();
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

}  // namespace

void set_node_timing(bool on) {
    NodeTiming& state = timing();
    if (state.on == on) return;
    if (!on) {
        for (FrameSlot& slot : state.slots)
            if (!slot.queries.empty()) glDeleteQueries(static_cast<GLsizei>(slot.queries.size()), slot.queries.data());
        state = NodeTiming{};
        return;
    }
    state.on = true;
}

bool node_timing_on() { return timing().on; }

void begin_node_timing(const std::string& name) {
    NodeTiming& state = timing();
    if (!state.on || state.in_run) return;
    FrameSlot& slot = current_slot();  // collected when the frame before ended
    const std::size_t run = slot.runs.size();
    if (slot.queries.size() < 2 * (run + 1)) {
        slot.queries.resize(2 * (run + 1));
        glGenQueries(2, &slot.queries[2 * run]);
    }
    slot.runs.push_back(&state.nodes[name]);
    slot.pending = true;
    state.in_run = true;
    glQueryCounter(slot.queries[2 * run], GL_TIMESTAMP);
}

void end_node_timing() {
    NodeTiming& state = timing();
    if (!state.in_run) return;
    state.in_run = false;
    FrameSlot& slot = current_slot();
    glQueryCounter(slot.queries[2 * (slot.runs.size() - 1) + 1], GL_TIMESTAMP);
}

void end_node_timing_frame() {
    NodeTiming& state = timing();
    if (!state.on) return;
    ++state.frame;
    FrameSlot& next = current_slot();
    collect(next);
}

std::vector<NodeCost> costliest_nodes(std::size_t count) {
    std::vector<NodeCost> costs;
    for (const auto& [name, node] : timing().nodes)
        if (node.seen) costs.push_back({name, node.smoothed_ms});
    std::stable_sort(costs.begin(), costs.end(), [](const NodeCost& a, const NodeCost& b) { return a.ms > b.ms; });
    if (costs.size() > count) costs.resize(count);
    return costs;
}

std::vector<std::string> node_time_lines() {
    NodeTiming& state = timing();
    for (std::size_t i = 1; i <= kFrameRing; ++i) collect(state.slots[(state.frame + i) % kFrameRing]);
    std::vector<std::pair<double, std::string>> lines;
    for (const auto& [name, node] : state.nodes) {
        if (node.runs_ms.empty()) continue;
        const double p50 = percentile(node.runs_ms, 50);
        char text[256];
        std::snprintf(text, sizeof text, "node %s: GPU p50 %.3f ms, p99 %.3f ms, runs %zu", name.c_str(), p50,
                      percentile(node.runs_ms, 99), node.runs_ms.size());
        lines.emplace_back(p50, text);
    }
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> text;
    for (auto& line : lines) text.push_back(std::move(line.second));
    return text;
}
