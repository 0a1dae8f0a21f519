// Held keys and buttons, released when the window loses the focus.
#include "platform/input_common.h"

namespace platform {

void note_input(HeldInput& held, const InputEvent& event) {
    const bool down = event.kind == InputKind::key_down || event.kind == InputKind::button_down;
    switch (event.kind) {
        case InputKind::key_down:
        case InputKind::key_up:
            if (event.key >= 0 && event.key < 256) held.keys[event.key] = down;
            break;
        case InputKind::button_down:
        case InputKind::button_up:
            // Button events also carry the pointer position, so they fall through and record it as
            // motion does.
            held.buttons[static_cast<int>(event.button)] = down;
            [[fallthrough]];
        case InputKind::motion:
            held.x = event.x;
            held.y = event.y;
            break;
        default: break;
    }
}

// Only marks the release; next_release hands the releases out one per call.
void release_held_input(HeldInput& held) { held.releasing = true; }

bool next_release(HeldInput& held, InputEvent& event) {
    if (!held.releasing) return false;
    // Cleared so that no field of an earlier event leaks into this one.
    event = {};
    for (int key = 0; key < 256; ++key)
        if (held.keys[key]) {
            event.kind = InputKind::key_up;
            event.key = key;
            note_input(held, event);
            return true;
        }
    for (int button = 0; button < 4; ++button)
        if (held.buttons[button]) {
            event.kind = InputKind::button_up;
            event.button = static_cast<MouseButtonId>(button);
            event.x = held.x;
            event.y = held.y;
            note_input(held, event);
            return true;
        }
    held.releasing = false;
    return false;
}

}  // namespace platform
