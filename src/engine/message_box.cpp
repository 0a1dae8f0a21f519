// Message boxes through SDL, falling back to standard error.
#include "engine/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

MessageBoxHandler& current_handler() {
    static MessageBoxHandler handler;
    return handler;
}

}  // namespace

bool display_available(const char* video_driver, const char* x11_display, const char* wayland_display) {
    auto set = [](const char* value) { return value && *value; };
    const std::string_view driver = set(video_driver) ? video_driver : "";
    if (driver == "offscreen" || driver == "dummy") return false;
    if (driver == "x11") return set(x11_display);
    if (driver == "wayland") return set(wayland_display);
    // Other drivers (a console's KMS/DRM) need neither variable.
    return !driver.empty() || set(x11_display) || set(wayland_display);
}

bool display_available() {
    const char* running = SDL_GetCurrentVideoDriver();
    return display_available(running ? running : std::getenv("SDL_VIDEODRIVER"), std::getenv("DISPLAY"),
                             std::getenv("WAYLAND_DISPLAY"));
}

void set_message_box_handler(MessageBoxHandler handler) { current_handler() = std::move(handler); }

void show_message_box(std::string_view caption, std::string_view text) {
    if (current_handler()) {
        current_handler()(caption, text);
        return;
    }
    const std::string caption_text(caption), body(text);
    // SDL's X11 box blocks forever under a virtual display with nobody to
    // click, and fails outright with no display; only a real desktop gets one.
    if (display_available() &&
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption_text.c_str(), body.c_str(), nullptr) == 0)
        return;
    std::fprintf(stderr, "%s: %s\n", caption_text.c_str(), body.c_str());
}
