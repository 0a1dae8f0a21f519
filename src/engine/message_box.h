// A blocking message box with one OK button, or standard error when there is
// no display to show it on (offscreen and dummy video drivers, no X or
// Wayland display). Tests replace the handler to see what would be shown.
#pragma once

#include <functional>
#include <string_view>

using MessageBoxHandler = std::function<void(std::string_view caption, std::string_view text)>;

void show_message_box(std::string_view caption, std::string_view text);
// True when these values of SDL's video driver, DISPLAY and WAYLAND_DISPLAY
// leave a display a window can open on: never with the offscreen or dummy
// driver; x11 needs DISPLAY, wayland WAYLAND_DISPLAY, no driver named needs
// either. Null and empty mean unset.
bool display_available(const char* video_driver, const char* x11_display, const char* wayland_display);
// display_available for this process: the driver SDL runs, else the one
// SDL_VIDEODRIVER names, and the environment's displays.
bool display_available();
// An empty handler restores the default.
void set_message_box_handler(MessageBoxHandler handler);
