// Message boxes through SDL, falling back to standard error.
#include "engine/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

MessageBoxHandler& current_handler() {
    static MessageBoxHandler handler;
    return handler;
}

// SDL's X11 box blocks forever under a virtual display with nobody to click,
// and fails outright with no display; only a real desktop gets one.
bool display_available() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) return false;
    const char* hint = std::getenv("SDL_VIDEODRIVER");
    if (hint && (std::strcmp(hint, "offscreen") == 0 || std::strcmp(hint, "dummy") == 0)) return false;
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

}  // namespace

void set_message_box_handler(MessageBoxHandler handler) { current_handler() = std::move(handler); }

void show_message_box(std::string_view caption, std::string_view text) {
    if (current_handler()) {
        current_handler()(caption, text);
        return;
    }
    const std::string caption_text(caption), body(text);
    if (display_available() &&
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption_text.c_str(), body.c_str(), nullptr) == 0)
        return;
    std::fprintf(stderr, "%s: %s\n", caption_text.c_str(), body.c_str());
}
