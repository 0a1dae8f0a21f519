// Key presses for tests of the SDL back end, queued as a user's would be.
#pragma once

#include <SDL.h>

// Sends an SDL key press (down, and up unless held) as a user would.
void push_key(SDL_Keycode key, SDL_Scancode scancode, bool release = true);
