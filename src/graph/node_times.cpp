// The ring of timestamps around frames and node runs, and what they add up to.
#include "graph/node_times.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

#include "gl/gl_loader.h"

namespace {

// A slot is read just before it is reused. When frame 9 ends, frame becomes 10, and slot 2, last
// used by frame 2, is collected before frame 10 stamps into it, so the GPU has had seven more
// frames to finish.
constexpr std::size_t kFrameRing = 8;
// Each collected frame gives smoothed = smoothed + 0.1 × (frame - smoothed); for example 2.0 ms
// and then a 3.0 ms frame gives 2.1 ms.
constexpr double kSmoothing = 0.1;  // weight of the newest frame in NodeCost::ms
// A slot's queries: the frame's start and end, then a start and end per run.
constexpr std::size_t kFrameStart = 0, kFrameEnd = 1, kFirstRun = 2;

struct TimedNode {
    RecentTimes runs;
    double frame_ms = 0;     // this collected frame's sum
    double smoothed_ms = 0;
    // Stays false until a collected frame gives the node a time above zero. Until then smoothed_ms
    // simply copies the frame's sum, so smoothing starts from a real value rather than from 0.
    bool seen = false;
};

struct FrameSlot {
    std::vector<GLuint> queries;    // made as needed, kept for the next frame in the slot
    std::vector<TimedNode*> runs;   // whose run each pair timed
    bool started = false, ended = false;  // the frame's own stamps
    // Set by any stamp in the frame. collect skips a slot without it, so queries that were never
    // issued are not read.
    bool pending = false;
};

struct NodeTiming {
    bool on = false;
    std::map<std::string, TimedNode, std::less<>> nodes;
    RecentTimes frames;
    double last_frame_ms = 0;
    FrameSlot slots[kFrameRing];
    std::size_t frame = 0;
    // While set, a further begin_node_timing is ignored, so each pair of queries encloses one run.
    bool in_run = false;
};

NodeTiming& timing() {
    static NodeTiming state;
    return state;
}

FrameSlot& current_slot() { return timing().slots[timing().frame % kFrameRing]; }

// The slot's queries up to and including index, made now if need be.
void make_queries(FrameSlot& slot, std::size_t index) {
    const std::size_t made = slot.queries.size();
    if (made > index) return;
    // At least the two frame queries always exist. For example, with 2 made and index 5, the
    // vector grows to 6 and 4 new names fill positions 2 to 5.
    slot.queries.resize(std::max(index + 1, kFirstRun));
    glGenQueries(static_cast<GLsizei>(slot.queries.size() - made), &slot.queries[made]);
}

double elapsed_ms(const FrameSlot& slot, std::size_t start) {
    GLuint64 begun = 0, ended = 0;
    // GL_QUERY_RESULT waits until the result is ready. The eight-slot ring is what normally makes
    // that wait free.
    glGetQueryObjectui64v(slot.queries[start], GL_QUERY_RESULT, &begun);
    glGetQueryObjectui64v(slot.queries[start + 1], GL_QUERY_RESULT, &ended);
    // Timestamps are in nanoseconds, so 1e-6 gives milliseconds. A pair that is not increasing
    // gives 0 instead of a wrapped unsigned difference.
    return ended > begun ? static_cast<double>(ended - begun) * 1e-6 : 0.0;
}

// Reads the slot's frame (long finished) into the figures.
void collect(FrameSlot& slot) {
    if (!slot.pending) return;
    NodeTiming& state = timing();
    slot.pending = false;
    // Sums are reset for every node, so a node that did not run in this frame counts 0 and its
    // smoothed time decays toward 0.
    for (auto& [name, node] : state.nodes) node.frame_ms = 0;
    for (std::size_t run = 0; run < slot.runs.size(); ++run) {
        const double ms = elapsed_ms(slot, kFirstRun + 2 * run);
        // A node run twice in a frame adds two times to its series, and both count in its frame
        // sum.
        add_time(slot.runs[run]->runs, ms);
        slot.runs[run]->frame_ms += ms;
    }
    for (auto& [name, node] : state.nodes) {
        node.smoothed_ms = node.seen ? node.smoothed_ms + kSmoothing * (node.frame_ms - node.smoothed_ms) : node.frame_ms;
        node.seen = node.seen || node.frame_ms > 0;
    }
    // The frame's time counts only when both of its stamps were taken.
    if (slot.started && slot.ended) {
        state.last_frame_ms = elapsed_ms(slot, kFrameStart);
        add_time(state.frames, state.last_frame_ms);
    }
    slot.runs.clear();
    // Emptying runs makes the next frame in this slot start its run queries at index 2 again. The
    // query names are kept.
    slot.started = slot.ended = false;
}

void collect_outstanding() {
    NodeTiming& state = timing();
    // Oldest first: i = 1 is the slot about to be reused and i = 8 is the current one, so the
    // series receive times in frame order. Every read waits for the GPU.
    for (std::size_t i = 1; i <= kFrameRing; ++i) collect(state.slots[(state.frame + i) % kFrameRing]);
}

}  // namespace

void add_time(RecentTimes& times, double ms) {
    const auto value = static_cast<float>(ms);
    if (times.kept.size() < kKeptTimes)
        times.kept.push_back(value);
    else
        times.kept[times.total % kKeptTimes] = value;
    ++times.total;
}

double percentile(const RecentTimes& times, double p) {
    if (times.kept.empty()) return 0.0;
    // A copy, because nth_element reorders the values.
    std::vector<float> values = times.kept;
    // Nearest rank with 4 kept times: p = 50 gives rank 2, the second smallest. p = 0 gives rank
    // 0, which the clamp raises to 1, the smallest.
    const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(values.size())));
    const auto nth = values.begin() + static_cast<std::ptrdiff_t>(std::clamp<std::size_t>(rank, 1, values.size()) - 1);
    std::nth_element(values.begin(), nth, values.end());
    return *nth;
}

double longest(const RecentTimes& times) {
    return times.kept.empty() ? 0.0 : *std::max_element(times.kept.begin(), times.kept.end());
}

std::string kept_times_note(const RecentTimes& times) {
    if (times.total <= times.kept.size()) return "";
    return " (percentiles over the last " + std::to_string(times.kept.size()) + ")";
}

void set_node_timing(bool on) {
    NodeTiming& state = timing();
    if (state.on == on) return;
    if (!on) {
        for (FrameSlot& slot : state.slots)
            if (!slot.queries.empty()) glDeleteQueries(static_cast<GLsizei>(slot.queries.size()), slot.queries.data());
        // The whole state is reset, on included, so timing that is switched on again starts with
        // empty figures and empty slots.
        state = NodeTiming{};
        return;
    }
    state.on = true;
}

bool node_timing_on() { return timing().on; }

void begin_timed_frame() {
    if (!timing().on) return;
    FrameSlot& slot = current_slot();  // collected when the frame before ended
    make_queries(slot, kFrameEnd);
    slot.started = slot.pending = true;
    glQueryCounter(slot.queries[kFrameStart], GL_TIMESTAMP);
}

void begin_node_timing(const std::string& name) {
    NodeTiming& state = timing();
    if (!state.on || state.in_run) return;
    FrameSlot& slot = current_slot();
    // The new run's start query follows the pairs already used in this frame: after two runs it is
    // query 6, and its end is query 7.
    const std::size_t start = kFirstRun + 2 * slot.runs.size();
    make_queries(slot, start + 1);
    auto found = state.nodes.find(name);
    if (found == state.nodes.end()) found = state.nodes.emplace(name, TimedNode{}).first;
    slot.runs.push_back(&found->second);
    slot.pending = true;
    state.in_run = true;
    glQueryCounter(slot.queries[start], GL_TIMESTAMP);
}

void end_node_timing() {
    NodeTiming& state = timing();
    if (!state.in_run) return;
    state.in_run = false;
    FrameSlot& slot = current_slot();
    // runs has already grown by this run, so with n runs this is query 2 + 2n - 1, the end stamp
    // of the newest one.
    glQueryCounter(slot.queries[kFirstRun + 2 * slot.runs.size() - 1], GL_TIMESTAMP);
}

void end_timed_frame() {
    NodeTiming& state = timing();
    if (!state.on) return;
    FrameSlot& slot = current_slot();
    // A frame during which timing was switched on has no start stamp, so it gets no end stamp and
    // no frame time.
    if (slot.started) {
        glQueryCounter(slot.queries[kFrameEnd], GL_TIMESTAMP);
        slot.ended = true;
    }
    // Where swapping does not flush (an offscreen surface) the stamps would never be taken.
    glFlush();
    ++state.frame;
    // After the increment, current_slot is the slot the next frame will use, and it is collected
    // before any new stamp overwrites its queries.
    collect(current_slot());
}

double last_frame_gpu_ms() { return timing().last_frame_ms; }

const RecentTimes& frame_gpu_times() {
    collect_outstanding();
    return timing().frames;
}

std::vector<NodeCost> costliest_nodes(std::size_t count) {
    std::vector<NodeCost> costs;
    for (const auto& [name, node] : timing().nodes)
        if (node.seen) costs.push_back({name, node.smoothed_ms});
    // The stable sort keeps nodes of equal cost in name order, the order of the map.
    std::stable_sort(costs.begin(), costs.end(), [](const NodeCost& a, const NodeCost& b) { return a.ms > b.ms; });
    if (costs.size() > count) costs.resize(count);
    return costs;
}

std::vector<std::string> node_time_lines() {
    collect_outstanding();
    std::vector<std::pair<double, std::string>> lines;
    for (const auto& [name, node] : timing().nodes) {
        if (node.runs.total == 0) continue;
        const double p50 = percentile(node.runs, 50);
        char text[256];
        // The text is limited to 256 bytes, so a very long node name is cut short.
        std::snprintf(text, sizeof text, "node %s: GPU p50 %.3f ms, p99 %.3f ms, runs %zu", name.c_str(), p50,
                      percentile(node.runs, 99), node.runs.total);
        lines.emplace_back(p50, text + kept_times_note(node.runs));
    }
    // Lines are sorted by their p50, costliest first; ties keep name order.
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> text;
    for (auto& line : lines) text.push_back(std::move(line.second));
    return text;
}

std::size_t kept_gpu_times() {
    std::size_t kept = timing().frames.kept.size();
    for (const auto& [name, node] : timing().nodes) kept += node.runs.kept.size();
    return kept;
}
