// The offline render loop and its progress line.
#include "demo/render.h"

#include <chrono>
#include <cstdio>
#include <memory>

#include "demo/demo.h"
#include "engine/capture.h"
#include "engine/log.h"

namespace {

constexpr LogSite kRenderLogSite{"render", 0};

using Clock = std::chrono::steady_clock;

// "render: frame 120/480, 1.9x real time, 0:42 left", rewritten in place.
void show_progress(long done, long total, double fps, Clock::time_point started) {
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    const double speed = elapsed > 0.0 ? (static_cast<double>(done) / fps) / elapsed : 0.0;
    const double left = done > 0 ? elapsed / static_cast<double>(done) * static_cast<double>(total - done) : 0.0;
    const long seconds = static_cast<long>(left + 0.5);
    char line[160];
    std::snprintf(line, sizeof line, "\rrender: frame %ld/%ld, %.2fx real time, %ld:%02ld left   ", done, total, speed,
                  seconds / 60, seconds % 60);
    log_text(line);
}

}  // namespace

int render_offline(DemoScene& scene, const DemoOptions& options) {
    Engine& engine = scene.engine;
    const RenderEncoding encoding = render_encoding(options.render_path, engine.width, engine.height, options.fps,
                                                    options.from_beat, options.to_beat);
    if (!engine.present()) return 1;
    engine.start_capture(std::make_unique<EncoderProcess>(render_encoder_arguments(encoding), encoding.file + ".log"));
    if (!engine.capturing()) {
        log_error(kRenderLogSite, "nothing rendered: the encoder for '" + encoding.file + "' did not start.");
        return 1;
    }
    const Clock::time_point started = Clock::now();
    Clock::time_point shown = started;
    long frame = 0;
    while (frame < encoding.frame_count) {
        compose_frame(scene, static_cast<float>(render_frame_beat(encoding.from_beat, encoding.fps, frame)));
        // A present that reports a quit has still read its frame back, and
        // stop_capture below writes it out.
        const bool go_on = engine.present();
        ++frame;
        if (!go_on || !engine.capturing()) break;
        if (Clock::now() - shown > std::chrono::milliseconds(500)) {
            show_progress(frame, encoding.frame_count, encoding.fps, started);
            shown = Clock::now();
        }
    }
    const bool encoder_alive = engine.capturing();
    show_progress(frame, encoding.frame_count, encoding.fps, started);
    log_line("");
    const int status = engine.stop_capture();
    if (!encoder_alive || status != 0) {
        log_error(kRenderLogSite, "the encoder failed; '" + encoding.file + "' may be incomplete (see '" +
                                      encoding.file + ".log').");
        return 1;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    char summary[200];
    std::snprintf(summary, sizeof summary, "render: wrote %ld frames (%.1f s of video) in %.1f s", frame,
                  static_cast<double>(frame) / encoding.fps, seconds);
    log_line(std::string(summary) + " to '" + encoding.file + "'.");
    return frame == encoding.frame_count ? 0 : 1;
}
