// The window procedure and the message pump: queued Win32 messages become
// platform input events with their own virtual-key codes. A button held
// keeps the pointer, so its release outside the window still comes here;
// losing the focus releases every key and button held.
#include <windowsx.h>

#include "platform/input_common.h"
#include "platform/win32/window.h"

namespace {

// What the pump handed out as held (the message thread's own).
platform::HeldInput held_input;

constexpr WPARAM kAnyButton = MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_XBUTTON1 | MK_XBUTTON2;

// The keypad's digit keys send the navigation keys' codes while Num Lock
// is off; only the navigation block's own keys carry the extended flag.
int keypad_digit(WPARAM key, LPARAM lparam) {
    if (lparam & (1 << 24)) return -1;
    switch (key) {
        case VK_INSERT: return VK_NUMPAD0;
        case VK_END: return VK_NUMPAD1;
        case VK_DOWN: return VK_NUMPAD2;
        case VK_NEXT: return VK_NUMPAD3;
        case VK_LEFT: return VK_NUMPAD4;
        case VK_CLEAR: return VK_NUMPAD5;
        case VK_RIGHT: return VK_NUMPAD6;
        case VK_HOME: return VK_NUMPAD7;
        case VK_UP: return VK_NUMPAD8;
        case VK_PRIOR: return VK_NUMPAD9;
        default: return -1;
    }
}

void key_event(const MSG& message, bool down, bool system, platform::InputEvent& event) {
    event.kind = down ? platform::InputKind::key_down : platform::InputKind::key_up;
    const int digit = keypad_digit(message.wParam, message.lParam);
    event.key = digit >= 0 ? digit : static_cast<int>(message.wParam & 0xFF);
    event.system_key = system;
    // Bit 30: the key was already down, so this key-down is an auto-repeat.
    event.repeat = down && (message.lParam & (1 << 30)) != 0;
}

void button_event(const MSG& message, bool down, platform::MouseButtonId button, platform::InputEvent& event) {
    event.kind = down ? platform::InputKind::button_down : platform::InputKind::button_up;
    event.button = button;
    event.x = GET_X_LPARAM(message.lParam);
    event.y = GET_Y_LPARAM(message.lParam);
}

}  // namespace

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_CLOSE:
            // Not DefWindowProc: it would destroy the window under the context.
            PostMessageA(window, kCloseMessage, 0, 0);
            return 0;
        case WM_ACTIVATEAPP: switch_application(window, wparam != FALSE); break;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_XBUTTONDOWN: SetCapture(window); break;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
        case WM_XBUTTONUP:
            if ((wparam & kAnyButton) == 0) ReleaseCapture();
            break;
        case WM_KILLFOCUS:
            // The releases of what is held now go to the window that has the
            // focus, or nowhere (the secure desktop): the pump makes them.
            if (GetCapture() == window) ReleaseCapture();
            PostMessageA(window, kFocusLostMessage, 0, 0);
            break;
        case WM_GETMINMAXINFO: allow_window_size(window, *reinterpret_cast<MINMAXINFO*>(lparam)); return 0;
        case WM_SYSCOMMAND:
            // Alt or F10 alone would enter the menu loop and stall the frames.
            if ((wparam & 0xFFF0) == SC_KEYMENU) return 0;
            break;
        default: break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

bool input_event(const MSG& message, platform::InputEvent& event) {
    using platform::InputKind;
    using platform::MouseButtonId;
    event = {};
    switch (message.message) {
        case WM_QUIT: event.kind = InputKind::quit; return true;
        case kCloseMessage: event.kind = InputKind::close; return true;
        case WM_KEYDOWN: key_event(message, true, false, event); return true;
        case WM_KEYUP: key_event(message, false, false, event); return true;
        case WM_SYSKEYDOWN: key_event(message, true, true, event); return true;
        case WM_SYSKEYUP: key_event(message, false, true, event); return true;
        case WM_LBUTTONDOWN: button_event(message, true, MouseButtonId::left, event); return true;
        case WM_LBUTTONUP: button_event(message, false, MouseButtonId::left, event); return true;
        case WM_RBUTTONDOWN: button_event(message, true, MouseButtonId::right, event); return true;
        case WM_RBUTTONUP: button_event(message, false, MouseButtonId::right, event); return true;
        case WM_MBUTTONDOWN: button_event(message, true, MouseButtonId::middle, event); return true;
        case WM_MBUTTONUP: button_event(message, false, MouseButtonId::middle, event); return true;
        case WM_XBUTTONDOWN: button_event(message, true, MouseButtonId::other, event); return true;
        case WM_XBUTTONUP: button_event(message, false, MouseButtonId::other, event); return true;
        case WM_MOUSEMOVE:
            event.kind = InputKind::motion;
            event.x = GET_X_LPARAM(message.lParam);
            event.y = GET_Y_LPARAM(message.lParam);
            return true;
        case WM_MOUSEWHEEL: {
            // 120 a notch; a finer wheel's part of a notch still counts as one.
            const int delta = GET_WHEEL_DELTA_WPARAM(message.wParam);
            event.kind = InputKind::wheel;
            event.wheel_steps = delta / WHEEL_DELTA != 0 ? delta / WHEEL_DELTA : (delta > 0) - (delta < 0);
            return true;
        }
        default: return false;
    }
}

namespace platform {

bool poll_input(InputEvent& event) {
    if (next_release(held_input, event)) return true;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message != WM_QUIT) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        if (message.message == kFocusLostMessage) {
            release_held_input(held_input);
            if (next_release(held_input, event)) return true;
        } else if (input_event(message, event)) {
            note_input(held_input, event);
            return true;
        }
    }
    return false;
}

}  // namespace platform
