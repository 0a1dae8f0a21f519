// Turning SDL events into the engine's input state. Keys are tracked by
// their Windows virtual-key codes (F5 0x74, keypad 0 0x60, Enter 0x0D,
// Escape 0x1B, letters and digits as upper-case ASCII) so the 256-entry
// tables keep one meaning on every platform.
#pragma once

#include <SDL.h>

// Windows virtual-key code of a key, or -1 for keys without one.
int virtual_key_code(const SDL_Keysym& key);

// True when a key event is what Windows reports as a system key (Alt held,
// Alt itself, F10); such events leave the input state alone.
bool is_system_key(const SDL_Keysym& key);
