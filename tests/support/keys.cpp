/*
 * Pushes a key-down event and, when release is set, a key-up made from the same event, so both
 * carry the same key fields.
 */
#include "support/keys.h"

void push_key(SDL_Keycode key, SDL_Scancode scancode, bool release) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = scancode;
    SDL_PushEvent(&event);
    if (!release) return;
    event.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    SDL_PushEvent(&event);
}
