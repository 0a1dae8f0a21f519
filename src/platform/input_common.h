// What both input back ends (platform/sdl/input.cpp and
// platform/win32/input.cpp) do alike: remember which keys and buttons they
// reported down, so that when the window loses the focus, whose releases
// then go to another window (Alt+Tab, Ctrl+Alt+Del), they report those
// releases themselves and nothing stays held.
#pragma once

#include "platform/platform.h"

namespace platform {

struct HeldInput {
    bool keys[256] = {};
    bool buttons[4] = {};
    int x = 0, y = 0;        // the pointer's last place, for the releases
    bool releasing = false;  // the focus went: releases are owed
};

// Notes what an event handed out says about held keys and buttons.
void note_input(HeldInput& held, const InputEvent& event);
// The focus went: everything held is owed a release.
void release_held_input(HeldInput& held);
// The next release owed, into event (and noted); false when none is.
bool next_release(HeldInput& held, InputEvent& event);

}  // namespace platform
