// The start-up settings dialog: a small window of its own, captioned
// "Kestrune", with the picture it is given, the resolution field, the
// fullscreen box and Start and Quit, drawn with Dear ImGui. It owns its SDL
// window, GL context and ImGui context and releases all three when it is
// destroyed, so the demo's Engine opens its own window afterwards (on the
// same display: run_settings_dialog keeps SDL's video system started). One
// frame() is one pass of its event loop, which lets tests step it.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

struct ImGuiContext;

// What a test adds to one frame on top of the real events.
struct DialogInput {
    bool pointer_override = false;  // use the pointer below instead of the system's
    float pointer_x = 0.0f;         // window pixels from the top left
    float pointer_y = 0.0f;
    bool pointer_down = false;                     // left button held
    std::vector<std::uint8_t>* capture = nullptr;  // receives the frame: RGBA, top row first
};

// Where the last frame put a control, in window pixels.
struct ControlRect {
    float left = 0, top = 0, right = 0, bottom = 0;
    float centre_x() const { return (left + right) * 0.5f; }
    float centre_y() const { return (top + bottom) * 0.5f; }
};

// The controls in their Tab order; none before the first Tab or click.
enum class DialogControl { none, resolution, fullscreen_box, start, quit };

struct DialogLayout {
    ControlRect picture, resolution_field, resolution_list_button, fullscreen_box, start_button, quit_button;
    ControlRect resolution_choices[3];  // the open list's entries; zero while the list is closed
};

class SettingsDialog {
public:
    static constexpr int kWidth = 480;
    static constexpr int kHeight = 310;
    static constexpr const char* kChoices[3] = {"1280x720", "1920x1080", "WxH (write your own)"};

    // Opens the window and its contexts with "1920x1080" chosen, the box
    // ticked and request's picture. On failure ready() is false and error()
    // gives SDL's reason.
    explicit SettingsDialog(const platform::DialogRequest& request);
    ~SettingsDialog();
    SettingsDialog(const SettingsDialog&) = delete;
    SettingsDialog& operator=(const SettingsDialog&) = delete;

    bool ready() const { return ready_; }
    const std::string& error() const { return error_; }

    // Handles pending events, draws and shows one frame. Returns true once
    // Start (with text the request's refuse_size accepts), Quit, or SIGINT
    // or SIGTERM (after install_termination_handlers) has ended the dialog;
    // later calls do nothing and return true. Keys: Tab and Shift+Tab move
    // the focus, Space toggles the box or presses the focused button, Enter
    // starts, Escape quits.
    bool frame(const DialogInput& input = {});

    // What the dialog leaves: start stays false unless Start ended it; 0x0
    // windowed when it ended otherwise.
    const platform::DialogChoice& choice() const { return choice_; }
    // The note beside the resolution field; empty when there is none.
    const std::string& message() const { return message_; }
    // The resolution field's text as it stands.
    std::string resolution_text() const { return resolution_; }
    const DialogLayout& layout() const { return layout_; }
    DialogControl focus() const { return focus_; }
    std::uint32_t window_id() const { return window_ ? SDL_GetWindowID(window_) : 0; }

private:
    bool open(const platform::DialogRequest& request);
    bool open_window();
    bool start_imgui();
    void upload_picture(const platform::DialogRequest& request);
    void handle_event(const SDL_Event& event);
    void draw_controls();
    void draw_resolution_field();
    void move_focus(int step);
    void press_focused();
    void draw_focus_ring();
    void try_start();
    void quit();
    void render(std::vector<std::uint8_t>* capture);
    void close();

    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_context_ = nullptr;
    ImGuiContext* imgui_context_ = nullptr;
    unsigned picture_texture_ = 0;
    int picture_width_ = 0, picture_height_ = 0;
    bool sdl_video_ = false;
    bool imgui_platform_ = false;
    bool imgui_renderer_ = false;
    bool ready_ = false;
    bool finished_ = false;
    bool start_pending_ = false;
    bool escape_pending_ = false;
    bool space_pending_ = false;
    bool focus_field_ = false;    // give the text field the keyboard this frame
    bool release_field_ = false;  // take the keyboard from the text field this frame
    DialogControl focus_ = DialogControl::none;
    std::function<std::string(const std::string&, int&, int&)> refuse_size_;
    std::string error_;

    char resolution_[64] = {};
    bool fullscreen_ = true;
    std::string message_;
    platform::DialogChoice choice_{false, 0, 0, false};
    DialogLayout layout_;
};
