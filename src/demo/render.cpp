// The offline render settings, its encoder command and music, the render
// loop and its progress line.
#include "demo/render.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "demo/author_overlay.h"
#include "demo/demo.h"
#include "demo/timeline.h"
#include "assets/asset_path.h"
#include "engine/capture.h"
#include "graph/shader_include.h"
#include "base/log.h"
#include "media/mp3_decode.h"
#include "platform/platform.h"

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

// Runs the whole render's frames before the range without drawing them, so
// its first frame finds the scene as the whole render leaves it there, or
// until a termination request. The particles are why every frame is
// run: what the simulation does with them is the shader's, so nothing short
// of running it says what is left of an earlier frame.
void reach_first_frame(DemoScene& scene, const RenderEncoding& encoding) {
    if (encoding.first_frame == 0) return;
    const Clock::time_point started = Clock::now();
    Clock::time_point shown = started;
    for (long frame = 0; frame < encoding.first_frame; ++frame) {
        if (platform::termination_requested()) return;
        advance_frame(scene, static_cast<float>(render_frame_beat(encoding.fps, frame)));
        if (Clock::now() - shown > std::chrono::milliseconds(500)) {
            const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
            const long left = std::lround(elapsed / static_cast<double>(frame + 1) *
                                          static_cast<double>(encoding.first_frame - frame - 1));
            char line[160];
            std::snprintf(line, sizeof line, "\rrender: reaching beat %.2f, frame %ld/%ld, %ld:%02ld left   ",
                          encoding.from_beat, frame + 1, encoding.first_frame, left / 60, left % 60);
            log_text(line);
            shown = Clock::now();
        }
    }
    glFinish();  // the time below includes the GPU's work
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    char line[160];
    std::snprintf(line, sizeof line, "\rrender: reached beat %.2f (frame %ld) without drawing in %.1f s   ",
                  encoding.from_beat, encoding.first_frame, seconds);
    log_line(line);
}

}  // namespace

std::string interrupted_render_line(long frames, const RenderEncoding& encoding, bool sound) {
    char line[120];
    std::snprintf(line, sizeof line, "render: interrupted after %ld of %ld frames; '", frames, encoding.frame_count);
    char held[80];
    std::snprintf(held, sizeof held, "' holds %.1f s of video%s", static_cast<double>(frames) / encoding.fps,
                  sound ? " and sound" : "");
    return line + encoding.file + held;
}

long render_first_frame(double beat, double fps) {
    if (!(beat > 0) || !(fps > 0)) return 0;
    return static_cast<long>(std::ceil(beat / kBeatsPerSecond * fps - 1e-9));
}

long render_frame_count(double from_beat, double to_beat, double fps) {
    if (!(to_beat > from_beat) || !(fps > 0)) return 0;
    return render_first_frame(to_beat, fps) - render_first_frame(from_beat, fps);
}

double render_frame_beat(double fps, long frame) { return static_cast<double>(frame) / fps * kBeatsPerSecond; }

RenderEncoding render_encoding(std::string file, int width, int height, double fps, double from_beat,
                               double to_beat) {
    RenderEncoding encoding;
    encoding.file = std::move(file);
    encoding.width = width;
    encoding.height = height;
    encoding.fps = fps;
    encoding.first_frame = render_first_frame(from_beat, fps);
    encoding.from_beat = render_frame_beat(fps, encoding.first_frame);
    encoding.frame_count = render_frame_count(from_beat, to_beat, fps);
    encoding.audio_file = asset_path(kMusicFile);
    std::error_code error;
    if (!std::filesystem::is_regular_file(encoding.audio_file, error)) {
        log_warning(kRenderLogSite, std::string("No music file '") + kMusicFile + "': the render has no sound.");
        encoding.audio_file.clear();
    }
    return encoding;
}

EncoderSound render_sound(const RenderEncoding& encoding) {
    EncoderSound sound;
    if (encoding.audio_file.empty()) return sound;
    Mp3DecodeResult decoded = decode_mp3(encoding.audio_file);
    if (!decoded.ok()) {
        // Ctrl-C during the decode: the render ends before its first frame, not without sound.
        if (platform::termination_requested()) return sound;
        log_warning(kRenderLogSite, decoded.error + ": the render has no sound.");
        return sound;
    }
    DecodedAudio& audio = decoded.audio;
    sound.sample_rate = audio.sample_rate;
    sound.channels = audio.channels;
    sound.frames_per_second = encoding.fps;
    const double start_seconds = static_cast<double>(encoding.first_frame) / encoding.fps;
    // Music that ends inside the range leaves the rest silent: said before the frames.
    const double music_end = static_cast<double>(audio.frames()) / audio.sample_rate;
    const double video_end = static_cast<double>(encoding.frame_count) / encoding.fps;
    if (music_end < start_seconds + video_end) {
        char end[64], silent[32];
        std::snprintf(end, sizeof end, "%.2f s (beat %.2f)", music_end, music_end * kBeatsPerSecond);
        std::snprintf(silent, sizeof silent, "%.2f s", std::max(0.0, music_end - start_seconds));
        log_line("render: the music ends at " + std::string(end) + "; '" + encoding.file + "' is silent from " +
                 silent + " on.");
    }
    const auto skipped = std::min(audio.frames(), static_cast<std::size_t>(std::llround(start_seconds * audio.sample_rate)));
    audio.samples.erase(audio.samples.begin(),
                        audio.samples.begin() + static_cast<long>(skipped * static_cast<std::size_t>(audio.channels)));
    sound.samples = std::move(audio.samples);
    return sound;
}

std::vector<std::string> render_encoder_arguments(const RenderEncoding& encoding, const EncoderSound& sound) {
    EncoderSettings settings;
    settings.width = encoding.width;
    settings.height = encoding.height;
    settings.fps = encoding.fps;
    if (sound.present()) {
        settings.sample_rate = sound.sample_rate;
        settings.channels = sound.channels;
    }
    settings.lossless = encoding.lossless;
    settings.file = encoding.file;
    return encoder_arguments(settings);
}

std::unique_ptr<EncoderProcess> start_render_encoder(const RenderEncoding& encoding) {
    EncoderSound sound = render_sound(encoding);
    const std::vector<std::string> arguments = render_encoder_arguments(encoding, sound);
    return std::make_unique<EncoderProcess>(arguments, encoding.file + ".log", std::move(sound));
}

int render_offline(DemoScene& scene, const DemoOptions& options) {
    Engine& engine = scene.engine;
    RenderEncoding encoding = render_encoding(options.render_path, engine.width, engine.height, options.fps,
                                              options.from_beat, options.to_beat);
    encoding.lossless = options.lossless;
    if (options.frames >= 0) encoding.frame_count = std::min(encoding.frame_count, options.frames);
    if (!engine.present()) return 1;
    engine.start_capture(start_render_encoder(encoding), encoding.fps);
    if (!engine.capturing()) {
        log_error(kRenderLogSite, "nothing rendered: the encoder for '" + encoding.file + "' did not start.");
        return 1;
    }
    // After the encoder started, so a missing one is said at once; a
    // termination request here ends the render before its first frame.
    reach_first_frame(scene, encoding);
    const Clock::time_point started = Clock::now();
    Clock::time_point shown = started;
    long frame = 0;
    // Asked for, the overlay is burned into the frames: a timecode for review.
    engine.hud.shown = engine.hud.burned_in = options.hud;
    const std::vector<Section> sections = options.hud ? read_sections("assets/sections") : std::vector<Section>{};
    OverlayClock overlay;
    set_node_timing(options.hud);
    // Ctrl-C or SIGTERM ends the render after the frame being drawn; the file is then closed.
    while (frame < encoding.frame_count && !platform::termination_requested()) {
        const float beat = static_cast<float>(render_frame_beat(encoding.fps, encoding.first_frame + frame));
        begin_timed_frame();
        begin_overlay_frame(overlay, options.hud);
        compose_frame(scene, beat);
        if (options.hud)
            engine.hud.lines = with_node_costs(
                overlay_lines(beat, sections, nullptr, scene.camera_mode, overlay, last_shader_error()),
                costliest_nodes(5));
        // A present that reports a quit has still read its frame back, and
        // stop_capture below writes it out.
        const bool go_on = engine.present();
        end_timed_frame();
        end_overlay_frame(overlay);
        ++frame;
        if (!go_on || !engine.capturing()) break;
        if (Clock::now() - shown > std::chrono::milliseconds(500)) {
            show_progress(frame, encoding.frame_count, encoding.fps, started);
            shown = Clock::now();
        }
    }
    set_node_timing(false);
    const bool encoder_alive = engine.capturing();
    const bool sound = engine.capturing() && engine.encoder->has_sound();
    show_progress(frame, encoding.frame_count, encoding.fps, started);
    log_line("");
    // A failed recording was told where it ended, in one line with what the file keeps.
    if (engine.stop_capture() != 0 || !encoder_alive) return 1;
    // What the encoder took, which is what the file holds.
    const long written = engine.recorded_frames();
    if (written < encoding.frame_count && platform::termination_requested()) {
        log_line(interrupted_render_line(written, encoding, sound));
        return 1;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    char summary[200];
    std::snprintf(summary, sizeof summary, "render: wrote %ld frames (%.1f s of video) in %.1f s", written,
                  static_cast<double>(written) / encoding.fps, seconds);
    log_line(std::string(summary) + " to '" + encoding.file + "'.");
    return written == encoding.frame_count ? 0 : 1;
}
