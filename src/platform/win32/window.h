// The Win32 back end's window, for its own files and the Windows tests that
// look at what the system was asked to do.
#pragma once

#include "platform/win32/windows_api.h"

#include "platform/platform.h"

// The window class every demo window belongs to.
inline constexpr const char* kWindowClassName = "classy class";
// The icon resource the class shows as its large and small icon.
inline constexpr int kWindowIconId = 101;

// The Win32 window behind a platform window; null for null.
HWND win32_window(platform::Window* window);

// The window procedure of the class: the close box becomes a close event
// in the queue; system menu keys never start the modal menu loop; a button
// held captures the pointer; losing the focus is queued.
LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// The input event a queued message carries; false for messages that carry
// none. Keys keep their virtual-key codes, the keypad's digit keys by
// position whatever Num Lock says.
bool input_event(const MSG& message, platform::InputEvent& event);

// WM_GETMINMAXINFO for a demo window: the system would shrink a captioned
// window larger than the screen; the demo's keeps its size.
void allow_window_size(HWND window, MINMAXINFO& limits);

// WM_ACTIVATEAPP for a demo window: in fullscreen, leaving for another
// program gives the desktop its mode back and minimises; coming back sets
// the mode again and covers the display.
void switch_application(HWND window, bool active);

// What the window procedure posts for the close box (Alt+F4 too), so the
// close arrives in order with the keys around it.
inline constexpr UINT kCloseMessage = WM_APP + 1;
// What it posts when the window loses the keyboard focus, so the releases
// the pump then makes arrive after the input queued before.
inline constexpr UINT kFocusLostMessage = WM_APP + 2;
