// The overlay's lines and its frame clock.
#include "demo/author_overlay.h"

#include <cmath>
#include <cstdio>

#include "engine/hud.h"

namespace {

using Clock = std::chrono::steady_clock;

// text's lines onto the end of lines, as many as the panel has rows; the
// panel wraps each to the window's width.
void add_lines(std::vector<std::string>& lines, const std::string& text) {
    // Rows already in lines count against kHudRows, so the text gets only the rows left. A
    // trailing line break ends the loop without an empty last line, because at then equals the
    // size.
    std::size_t at = 0;
    while (at < text.size() && lines.size() < static_cast<std::size_t>(kHudRows)) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
}

}  // namespace

void begin_overlay_frame(OverlayClock& clock, bool shown) {
    // The flag makes end_overlay_frame skip frames begun while the overlay was hidden, so cpu_ms
    // is never measured from an old start.
    clock.timing = shown;
    if (shown) clock.frame_started = Clock::now();
}

void end_overlay_frame(OverlayClock& clock) {
    if (!clock.timing) return;
    clock.gpu_ms = last_frame_gpu_ms();
    const Clock::time_point now = Clock::now();
    clock.cpu_ms = std::chrono::duration<double, std::milli>(now - clock.frame_started).count();
    // The rate over about half a second, so the figure can be read.
    if (clock.rate_frames == 0) clock.rate_started = now;
    ++clock.rate_frames;
    const double elapsed = std::chrono::duration<double>(now - clock.rate_started).count();
    if (elapsed >= 0.5) {
        // The frames finished inside the window are the count minus the one that opened it. If 31
        // ends span 0.5 s, fps is 30 / 0.5 = 60. The current end then opens the next window.
        clock.fps = static_cast<double>(clock.rate_frames - 1) / elapsed;
        clock.rate_frames = 1;
        clock.rate_started = now;
    }
}

std::vector<std::string> overlay_lines(float beat, const std::vector<Section>& sections, const Transport* transport,
                                       CameraMode camera_mode, const OverlayClock& clock,
                                       const std::string& shader_error) {
    std::vector<std::string> lines;
    char text[128];
    const int section = section_at(sections, beat);
    // Negative beats count as beat 0 here. Beat 9.5 shows as "bar   3.2": bar 9.5 / 4 + 1
    // truncates to 3, and the beat within the bar is fmod(9.5, 4) = 1.5, shown as 2.
    const float bar_beat = std::fmod(std::max(beat, 0.0f), 4.0f);
    std::snprintf(text, sizeof text, "beat %7.2f  bar %3d.%d  %s", static_cast<double>(beat),
                  static_cast<int>(std::max(beat, 0.0f) / 4.0f) + 1, static_cast<int>(bar_beat) + 1,
                  section >= 0 ? sections[static_cast<std::size_t>(section)].name.c_str() : "-");
    lines.emplace_back(text);
    std::snprintf(text, sizeof text, "%5.1f fps  cpu %6.2f ms  gpu %6.2f ms", clock.fps, clock.cpu_ms, clock.gpu_ms);
    lines.emplace_back(text);
    lines.emplace_back(camera_mode == CameraMode::two_cameras ? "camera mode 2: two cameras"
                                                              : "camera mode 1: one camera");
    // A null transport is shown as "rendering"; otherwise paused or playing, with the loop range
    // added when looping.
    std::string state = !transport ? "rendering" : transport->paused ? "paused" : "playing";
    if (transport && transport->looping) {
        std::snprintf(text, sizeof text, ", looping %g to %g", static_cast<double>(transport->loop_from),
                      static_cast<double>(transport->loop_to));
        state += text;
    }
    lines.push_back(state);
    // A multi-line error takes one row per line, limited by add_lines to the panel's rows.
    if (!shader_error.empty()) add_lines(lines, "shader: " + shader_error);
    return lines;
}

std::vector<std::string> with_node_costs(std::vector<std::string> lines, const std::vector<NodeCost>& costs) {
    for (const NodeCost& cost : costs) {
        char text[128];
        // The name is cut or padded to exactly 24 columns, so the milliseconds line up.
        std::snprintf(text, sizeof text, "%-24.24s %7.2f ms", cost.name.c_str(), cost.ms);
        lines.emplace_back(text);
    }
    return lines;
}
