// Windows, contexts, display modes, message boxes and the console through SDL.
#include "platform/sdl/window.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

struct platform::Window {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    int width = 0, height = 0;
    int colour_bits = 0;
    bool mode_set = false;  // set_window_mode ran once; mode is what it last applied
    platform::WindowMode mode = platform::WindowMode::hidden;
    bool fits = true;  // windowed: its frame fits the work area
    int area_width = 0, area_height = 0;
};

namespace {

// The SDL pixel format of a display mode with the given colour depth.
Uint32 display_format(int colour_bits) {
    if (colour_bits <= 16) return SDL_PIXELFORMAT_RGB565;
    if (colour_bits <= 24) return SDL_PIXELFORMAT_RGB888;
    return SDL_PIXELFORMAT_ARGB8888;
}

// True when the display lists a mode of exactly this size; SDL would
// otherwise take the closest larger one.
bool display_has_mode(int display, int width, int height) {
    for (int i = 0, count = SDL_GetNumDisplayModes(display); i < count; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(display, i, &mode) == 0 && mode.w == width && mode.h == height) return true;
    }
    return false;
}

// A window whose frame is larger than the work area goes to its top left,
// title bar in sight; it keeps its size.
void place_in_work_area(platform::Window& window) {
    SDL_Rect area{};
    if (SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window.window), &area) != 0) return;
    int top = 0, left = 0, bottom = 0, right = 0;
    // Unknown (no window manager has told them yet) counts as none.
    if (SDL_GetWindowBordersSize(window.window, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
    window.area_width = area.w;
    window.area_height = area.h;
    window.fits = window.width + left + right <= area.w && window.height + top + bottom <= area.h;
    // SDL places the client area; the frame is around it.
    if (!window.fits) SDL_SetWindowPosition(window.window, area.x + left, area.y + top);
}

// Restores the desktop mode and the window's own size, which SDL leaves at
// the fullscreen mode's size.
void leave_fullscreen(platform::Window& window) {
    SDL_SetWindowFullscreen(window.window, 0);
    SDL_SetWindowSize(window.window, window.width, window.height);
}

}  // namespace

SDL_Window* sdl_window(platform::Window* window) { return window ? window->window : nullptr; }

bool display_available(const char* video_driver, const char* x11_display, const char* wayland_display) {
    auto set = [](const char* value) { return value && *value; };
    const std::string_view driver = set(video_driver) ? video_driver : "";
    if (driver == "offscreen" || driver == "dummy") return false;
    if (driver == "x11") return set(x11_display);
    if (driver == "wayland") return set(wayland_display);
    // Other drivers (a console's KMS/DRM) need neither variable.
    return !driver.empty() || set(x11_display) || set(wayland_display);
}

namespace {

// "offscreen" or "dummy" when SDL's video system runs on that driver
// without SDL_VIDEODRIVER having named it: SDL fell back to it because no
// display answered. Empty otherwise.
std::string unasked_headless_driver() {
    const char* running = SDL_GetCurrentVideoDriver();
    const std::string_view driver = running ? running : "";
    if (driver != "offscreen" && driver != "dummy") return {};
    // SDL_VIDEODRIVER as the environment or a hint gives it; a list counts.
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (asked && std::string_view(asked).find(driver) != std::string_view::npos) return {};
    return std::string(driver);
}

}  // namespace

namespace platform {

Window* open_window(const WindowRequest& request, OpenFailure& failure, std::string& why) {
    failure = OpenFailure::none;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        failure = OpenFailure::video_system;
        why = SDL_GetError();
        return nullptr;
    }
    // A window meant to be seen would draw into nothing, at full speed and unnoticed.
    if (const std::string fallback = unasked_headless_driver(); !fallback.empty()) {
        failure = OpenFailure::video_system;
        why = "no display answered (SDL fell back to its " + fallback + " driver)";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, request.gl_major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, request.gl_minor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, request.depth_bits);

    auto* window = new Window;
    window->width = request.width;
    window->height = request.height;
    window->colour_bits = request.colour_bits;
    window->window = SDL_CreateWindow(request.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      request.width, request.height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window->window) {
        failure = OpenFailure::window;
    } else {
        window->context = SDL_GL_CreateContext(window->window);
        if (!window->context) failure = OpenFailure::context;
    }
    if (failure != OpenFailure::none) {
        why = SDL_GetError();
        close_window(window);
        return nullptr;
    }
    SDL_GL_MakeCurrent(window->window, window->context);
    return window;
}

void close_window(Window* window) {
    if (!window) return;
    leave_window_to_exit(window);
    if (window->context) {
        SDL_GL_MakeCurrent(window->window, nullptr);
        SDL_GL_DeleteContext(window->context);
    }
    if (window->window) SDL_DestroyWindow(window->window);
    delete window;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void leave_window_to_exit(Window* window) {
    if (!window) return;
    SDL_ShowCursor(SDL_ENABLE);
    if (window->window && window->mode_set && window->mode == WindowMode::fullscreen)
        SDL_SetWindowFullscreen(window->window, 0);
    if (window->window) SDL_HideWindow(window->window);
}

void set_window_mode(Window* window, WindowMode mode) {
    if (!window) return;
    // Leaving a mode undoes what it did; the first mode set has nothing to undo.
    const bool changed = window->mode_set && window->mode != mode;
    window->mode_set = true;
    window->mode = mode;
    window->fits = true;
    SDL_HideWindow(window->window);
    switch (mode) {
        case WindowMode::fullscreen: {
            SDL_ShowCursor(SDL_DISABLE);
            SDL_GL_SetSwapInterval(1);
            SDL_DisplayMode display{display_format(window->colour_bits), window->width, window->height, 0, nullptr};
            SDL_SetWindowBordered(window->window, SDL_FALSE);
            // At the display's corner, where the mode's picture begins: without
            // a window manager nobody else moves it there.
            const int index = SDL_GetWindowDisplayIndex(window->window);
            SDL_Rect bounds{};
            SDL_GetDisplayBounds(index, &bounds);
            SDL_SetWindowPosition(window->window, bounds.x, bounds.y);
            // Without a mode of our size the desktop's own mode, not a larger one.
            if (display_has_mode(index, window->width, window->height)) {
                SDL_SetWindowDisplayMode(window->window, &display);
                SDL_SetWindowFullscreen(window->window, SDL_WINDOW_FULLSCREEN);
            } else {
                // Without a window manager nobody else sizes it to the display either.
                SDL_SetWindowSize(window->window, bounds.w, bounds.h);
                SDL_SetWindowFullscreen(window->window, SDL_WINDOW_FULLSCREEN_DESKTOP);
            }
            break;
        }
        case WindowMode::windowed:
            SDL_ShowCursor(SDL_ENABLE);
            if (changed) leave_fullscreen(*window);
            SDL_SetWindowBordered(window->window, SDL_TRUE);
            SDL_SetWindowResizable(window->window, SDL_FALSE);
            SDL_SetWindowPosition(window->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
            break;
        case WindowMode::hidden:
            if (changed) leave_fullscreen(*window);
            break;
    }
    if (mode == WindowMode::hidden) return;
    // SDL applies the mode as the window shows.
    SDL_ShowWindow(window->window);
    // The frame's size is known once the window is mapped.
    if (mode == WindowMode::windowed) place_in_work_area(*window);
    SDL_RaiseWindow(window->window);
}

bool window_fits_work_area(Window* window, int& area_width, int& area_height) {
    if (!window) return true;
    area_width = window->area_width;
    area_height = window->area_height;
    return window->fits;
}

void drawable_size(Window* window, int& width, int& height) {
    width = height = 0;
    if (window) SDL_GL_GetDrawableSize(window->window, &width, &height);
}

void swap_buffers(Window* window) {
    if (window) SDL_GL_SwapWindow(window->window);
}

void make_current(Window* window) {
    if (window)
        SDL_GL_MakeCurrent(window->window, window->context);
    else
        SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
}

bool gl_context_current() { return SDL_GL_GetCurrentContext() != nullptr; }

void* gl_proc_address(const char* name) { return SDL_GL_GetProcAddress(name); }

bool display_available() {
    const char* running = SDL_GetCurrentVideoDriver();
    return ::display_available(running ? running : std::getenv("SDL_VIDEODRIVER"), std::getenv("DISPLAY"),
                               std::getenv("WAYLAND_DISPLAY"));
}

bool show_message_box(const std::string& caption, const std::string& text) {
    // SDL's X11 box blocks forever under a virtual display with nobody to
    // click, and fails outright with no display; only a real desktop gets one.
    return display_available() &&
           SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), nullptr) == 0;
}

// Standard output is the terminal, file or pipe the program was started with.
void attach_console() {}

bool errors_need_a_box() { return false; }

void prefer_offscreen_video() { setenv("SDL_VIDEODRIVER", "offscreen", 0); }

}  // namespace platform
