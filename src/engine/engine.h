// The Engine ties the demo to the desktop: a window of a fixed size
// with an OpenGL 4.5 core context, the display mode, the per-frame input
// state, the capture state and the presentation of the image "screen".
// Exactly one exists at a time; it is neither copied nor moved, and its
// destructor releases everything while the context is still current.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/encoder_process.h"
#include "engine/encoder_watch.h"
#include "engine/recording_clock.h"
#include "gl/gl_loader.h"
#include "engine/hud.h"
#include "engine/letterbox.h"
#include "engine/screen_pass.h"
#include "platform/platform.h"

enum class DisplayMode : std::int32_t { fullscreen = 0, windowed = 1, hidden = 2 };

struct MouseButton {
    bool down = false;     // held
    bool pressed = false;  // went down during the last pump
    int x = 0, y = 0;      // where it last went down, picture pixels from the top left
    bool shift = false, control = false;  // held when it last went down
};

class Engine {
public:
    // Opens the window and context, logs the banner, loads the GL entry
    // points, builds the screen pass, applies the display mode and presents
    // once. On failure the reason is logged and ready() is false; the
    // destructor then undoes only what was made.
    Engine(int width, int height, DisplayMode display_mode, std::string title, int colour_bits, int depth_bits);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // True when construction completed and the GL entry points are usable.
    bool ready() const { return ready_; }

    // Switches between fullscreen (a real mode change), windowed (centred,
    // captioned, fixed size) and hidden. Fullscreen at a size the display has
    // no mode for keeps the desktop's mode and shows the picture scaled into
    // it with its aspect kept (letterbox); the demo still renders at width x
    // height. Each says so in one line, as does a window too big for the
    // work area.
    void set_display_mode(DisplayMode mode);
    // Fullscreen becomes windowed; anything else becomes fullscreen.
    void toggle_fullscreen();

    // Shows "screen", swaps, clears "screen", pumps events into the input
    // state and runs the engine keys (F5 reloads every shader, keypad 0
    // toggles fullscreen, Enter starts or stops a capture). While recording,
    // the picture shown is read back and handed to the encoder one present
    // later: once per present, or for a live recording told present_time,
    // as often as the 60 Hz video frames of the demo time it stays on screen
    // (none when a later picture covers them). False once a quit was asked
    // for (Escape, the close button, SIGINT or SIGTERM).
    bool present();

    // Starts recording to the next free "videos/NNNN.mp4", with the music of
    // music_file under it; does nothing while recording or when the encoder
    // cannot start (logged).
    void start_capture();
    // Records into an encoder of the caller's (an offline render) at fps
    // frames per second; ignored while recording or when the encoder is not
    // running.
    void start_capture(std::unique_ptr<EncoderProcess> recording, double fps = 60);
    // Hands over the last frame read back, closes the pipe and waits for the
    // encoder, so the file is complete. Returns the encoder's exit code (0
    // when nothing was recording). A recording that failed, even one whose
    // encoder exited 0, is told in one line and in the overlay, and returns
    // non-zero; a live one that did not says its file and length in one line.
    int stop_capture();
    bool capturing() const { return encoder != nullptr; }
    // Frames the last recording handed to its encoder before it ended.
    long recorded_frames() const { return recorded_frames_; }

    // Input state, valid between presents.
    MouseButton left, right, middle;
    int wheel = 0;  // notches of the last pump, away from the user positive
    bool key_down[256] = {};
    bool key_pressed[256] = {};
    // Went down during the last pump with Control (or Shift) held at that moment.
    bool key_with_control[256] = {};
    bool key_with_shift[256] = {};
    bool alt_down = false;  // Alt is held (the system keeps its presses to itself)
    std::vector<std::uint8_t> pixels;  // one captured frame, RGBA, bottom row first
    GLuint pack_buffer = 0;
    int mouse_x = 0, mouse_y = 0;  // picture pixels, also when letterboxed
    std::unique_ptr<EncoderProcess> encoder;  // null when not capturing
    // The demo time of the picture the next present shows; present clears cut.
    PresentTime present_time;
    // The music a live recording carries, decoded as its frames need it
    // (opened at the first recording); empty, or not decodable: no sound.
    std::string music_file;

    platform::Window* window = nullptr;  // with its context
    int width = 0, height = 0;
    int colour_bits = 0, depth_bits = 0;
    DisplayMode display_mode = DisplayMode::windowed;
    Letterbox letterbox;  // where the picture lies in the window; width 0 when it fills it 1:1
    std::string title;
    Hud hud;  // the author's overlay, drawn over the picture by present (Tab)
    bool hold_screen = false;  // present keeps "screen" as it is (a paused picture)
    // What "screen" and the demo's camera and bloom images are cleared to
    // each frame; a check of what the scenery covers sets a colour no art uses.
    Vector<4, float> scene_clear = kClearColor;

private:
    bool open_window();
    void log_banner();
    void choose_texture_binding();
    // Reads events into the input state; false when a quit arrived.
    bool pump_events();
    void run_key_actions();
    void read_back_frame();
    // Hands the frame read back last to the encoder until frames are written.
    void deliver_frame(long frames);
    void start_recording(std::unique_ptr<EncoderProcess> recording, double fps, bool live);
    EncoderSound recording_sound();
    void shut_down();

    bool gl_loaded_ = false;
    bool ready_ = false;
    bool bindless_ = false;
    bool frame_pending_ = false;  // the pack buffer holds a frame not yet delivered
    EncoderWatch watch_;          // of the running recording's encoder
    RecordingClock clock_;        // of the running recording
    double pending_shift_ = 0;    // the sound shift of the frame in the pack buffer
    platform::MusicStream* recording_music_ = nullptr;
    platform::MusicStreamFormat music_format_;
    bool music_refused_ = false;  // music_file could not be opened (said once)
    long recorded_frames_ = 0;    // by the last recording that ended
};
