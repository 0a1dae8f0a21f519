// The SDL back end's window, for its own files and the tests that look at
// what SDL was asked to do.
#pragma once

#include <SDL.h>

#include <string>

#include "platform/platform.h"

// The SDL window behind a platform window; null for null.
SDL_Window* sdl_window(platform::Window* window);

// True when these values of SDL's video driver, DISPLAY and WAYLAND_DISPLAY
// leave a display a window can open on: never with the offscreen or dummy
// driver; x11 needs DISPLAY, wayland WAYLAND_DISPLAY, no driver named needs
// either. Null and empty mean unset.
bool display_available(const char* video_driver, const char* x11_display, const char* wayland_display);
