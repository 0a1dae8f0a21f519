// Engine::present: show the frame, swap, pump events, run the engine keys.
#include "engine/engine.h"

#include <algorithm>
#include <cstdio>

#include "engine/capture.h"
#include "base/log.h"
#include "platform/platform.h"
#include "engine/screen_pass.h"
#include "graph/registry.h"

namespace {

MouseButton* button_of(Engine& engine, platform::MouseButtonId button) {
    switch (button) {
        case platform::MouseButtonId::left: return &engine.left;
        case platform::MouseButtonId::right: return &engine.right;
        case platform::MouseButtonId::middle: return &engine.middle;
        default: return nullptr;
    }
}

}  // namespace

bool Engine::present() {
    if (!ready_) return false;
    if (capturing()) {
        // The picture read back last stays in the video until this one starts.
        deliver_frame(frames_before(clock_, clock_present(clock_, present_time)));
        // A dead or failing encoder ends the recording here.
        if (!encoder->running() || encoder_failed(watch_, encoder->frames_written())) stop_capture();
    }
    present_time.cut = false;
    show_screen();
    if (hud.burned_in) draw_hud(hud, width, height);
    // The picture the window shows, taken before the swap hands it over.
    if (capturing()) read_back_frame();
    if (!hud.burned_in) draw_hud(hud, width, height);
    show_letterboxed();
    platform::swap_buffers(window);
    if (!hold_screen) clear_screen(scene_clear);

    for (bool& pressed : key_pressed) pressed = false;
    for (bool& pressed : key_with_control) pressed = false;
    for (bool& pressed : key_with_shift) pressed = false;
    left.pressed = right.pressed = middle.pressed = false;
    wheel = 0;
    if (!pump_events() || platform::termination_requested()) return false;
    run_key_actions();
    return true;
}

// Escape and the close button ask to quit like a posted quit message: the
// rest of the queue is still read, then present returns false before any
// key action. A quit message itself stops the pump at once.
bool Engine::pump_events() {
    using platform::InputKind;
    bool quit_posted = false;
    platform::InputEvent event;
    while (platform::poll_input(event)) {
        if (letterbox.width > 0) window_to_picture(letterbox, width, height, event.x, event.y);
        switch (event.kind) {
            case InputKind::quit: return false;
            case InputKind::close: quit_posted = true; break;
            case InputKind::button_down:
                mouse_x = event.x;
                mouse_y = event.y;
                if (MouseButton* button = button_of(*this, event.button)) {
                    button->down = button->pressed = true;
                    button->x = event.x;
                    button->y = event.y;
                    button->shift = key_down[platform::key::shift];
                    button->control = key_down[platform::key::control];
                }
                break;
            case InputKind::button_up:
                mouse_x = event.x;
                mouse_y = event.y;
                if (MouseButton* button = button_of(*this, event.button)) button->down = false;
                break;
            case InputKind::motion:
                mouse_x = event.x;
                mouse_y = event.y;
                break;
            case InputKind::wheel:
                // Every notch of the pump counts: quick notches are not lost between frames.
                wheel += event.wheel_steps;
                break;
            case InputKind::key_down:
                if (event.key == platform::key::alt) alt_down = true;
                if (event.system_key) {
                    if (event.key == platform::key::f4) quit_posted = true;  // Alt+F4 closes the window
                    break;
                }
                if (event.key == platform::key::escape) quit_posted = true;
                if (event.key >= 0 && event.key < 256) {
                    key_down[event.key] = key_pressed[event.key] = true;
                    if (key_down[platform::key::control]) key_with_control[event.key] = true;
                    if (key_down[platform::key::shift]) key_with_shift[event.key] = true;
                }
                break;
            case InputKind::key_up:
                if (event.key == platform::key::alt) alt_down = false;
                // Also a system key's: Ctrl let go while Alt is down comes so.
                if (event.key >= 0 && event.key < 256) key_down[event.key] = false;
                break;
            default: break;
        }
    }
    return !quit_posted;
}

void Engine::run_key_actions() {
    if (key_pressed[platform::key::f5]) reload_shaders();
    if (key_pressed[platform::key::numpad0]) toggle_fullscreen();
    if (key_pressed[platform::key::tab]) hud.shown = !hud.shown;
    if (key_pressed[platform::key::enter]) {
        if (capturing())
            stop_capture();
        else
            start_capture();
    }
}

void Engine::start_capture() {
    if (capturing()) return;
    start_recording(start_capture_encoder(width, height, recording_sound()), kLiveCaptureFps, true);
}

void Engine::start_capture(std::unique_ptr<EncoderProcess> recording, double fps) {
    start_recording(std::move(recording), fps, false);
}

void Engine::start_recording(std::unique_ptr<EncoderProcess> recording, double fps, bool live) {
    if (capturing() || !recording || !recording->running()) return;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, pack_buffer);
    glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(pixels.size()), nullptr, GL_STREAM_READ);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    watch_ = watch_encoder(recording->output_file(), recording->log_file(), fps);
    clock_ = start_recording_clock(fps, live);
    // stop_capture tells a failure in one line, with the watch's reason.
    recording->leave_failures_to_caller();
    encoder = std::move(recording);
    frame_pending_ = false;
    hud.notice.clear();
}

// The music is opened once, at the first recording: a scan of the file's
// frame headers, no decoding; each frame decodes its own share.
EncoderSound Engine::recording_sound() {
    if (music_file.empty()) return {};
    if (recording_music_ == nullptr && !music_refused_) {
        std::string error;
        recording_music_ = platform::open_music_stream(music_file, music_format_, error);
        music_refused_ = recording_music_ == nullptr;
        if (music_refused_) log_warning(kCaptureLogSite, error + "; recordings have no sound.");
    }
    if (recording_music_ == nullptr) return {};
    EncoderSound sound;
    sound.sample_rate = music_format_.sample_rate;
    sound.channels = music_format_.channels;
    sound.frames_per_second = kLiveCaptureFps;
    sound.stream = recording_music_;
    sound.stream_frames = music_format_.frames;
    return sound;
}

// The one place a recording ends: the encoder is closed, whether it is still
// reading or already died, and a failure is told in one line. Returns the
// encoder's status, or 1 for an encoder that exited 0 after a failure.
int Engine::stop_capture() {
    if (!capturing()) return 0;
    // The last picture stays for the demo time it was on screen; a recording
    // holds at least one frame.
    deliver_frame(std::max(frames_before(clock_, clock_end(clock_)), 1L));
    const long frames = encoder->frames_written();
    recorded_frames_ = frames;
    const bool stopped_reading = !encoder->running();  // before close, only a broken pipe
    const std::string file = encoder->output_file();
    const int status = encoder->close();
    encoder.reset();
    if (!recording_failed(watch_, status) && !stopped_reading) {
        if (clock_.paced) {
            char length[32];
            std::snprintf(length, sizeof length, "%.2f", static_cast<double>(frames) / clock_.fps);
            log_line("ORVANE: Captured " + std::string(length) + " s to '" + file + "'.");
        }
        return status;
    }
    const std::string line = failed_recording_line(watch_, status);
    log_error(kCaptureLogSite, line);
    show_notice(hud, line);
    // An encoder that exited 0 after a failed write still failed.
    return status != 0 ? status : 1;
}

// Starts an asynchronous copy of the picture shown into the pack buffer:
// the window's, or the letterbox target of the picture's size.
void Engine::read_back_frame() {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, picture_framebuffer());
    glBindBuffer(GL_PIXEL_PACK_BUFFER, pack_buffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    frame_pending_ = true;
    pending_shift_ = clock_.shift;
}

// A failed write is logged by the encoder and leaves it not running;
// stop_capture closes it. A picture whose time a later one covers is not
// fetched at all.
void Engine::deliver_frame(long frames) {
    if (!frame_pending_) return;
    frame_pending_ = false;
    if (frames <= encoder->frames_written()) return;
    glGetNamedBufferSubData(pack_buffer, 0, static_cast<GLsizeiptr>(pixels.size()), pixels.data());
    while (encoder->frames_written() < frames && encoder->write(pixels.data(), pixels.size(), pending_shift_)) {
    }
}
