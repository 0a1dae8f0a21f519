// SDL key symbols to Windows virtual-key codes, and SDL's events to the
// platform's. Losing the focus releases every key and button held.
#include "platform/sdl/input.h"

#include "platform/input_common.h"
#include "platform/platform.h"

namespace {

// What the pump handed out as held (the event thread's own).
platform::HeldInput held_input;

// One table entry: an SDL key symbol and the Windows virtual-key code it stands for.
struct KeyCode {
    SDL_Keycode sdl;
    int virtual_key;
};

// Keys whose codes form no range, searched one by one after the range checks. Left and right
// Shift, Ctrl and Alt share one code each, and keypad Enter shares Return's 0x0D, but the two GUI
// keys stay apart (0x5B, 0x5C).
constexpr KeyCode kNamedKeys[] = {
    {SDLK_BACKSPACE, 0x08}, {SDLK_TAB, 0x09},         {SDLK_RETURN, 0x0D},       {SDLK_KP_ENTER, 0x0D},
    {SDLK_LSHIFT, 0x10},    {SDLK_RSHIFT, 0x10},      {SDLK_LCTRL, 0x11},        {SDLK_RCTRL, 0x11},
    {SDLK_LALT, 0x12},      {SDLK_RALT, 0x12},        {SDLK_PAUSE, 0x13},        {SDLK_CAPSLOCK, 0x14},
    {SDLK_ESCAPE, 0x1B},    {SDLK_SPACE, 0x20},       {SDLK_PAGEUP, 0x21},       {SDLK_PAGEDOWN, 0x22},
    {SDLK_END, 0x23},       {SDLK_HOME, 0x24},        {SDLK_LEFT, 0x25},         {SDLK_UP, 0x26},
    {SDLK_RIGHT, 0x27},     {SDLK_DOWN, 0x28},        {SDLK_PRINTSCREEN, 0x2C},  {SDLK_INSERT, 0x2D},
    {SDLK_DELETE, 0x2E},    {SDLK_LGUI, 0x5B},        {SDLK_RGUI, 0x5C},         {SDLK_APPLICATION, 0x5D},
    {SDLK_KP_MULTIPLY, 0x6A}, {SDLK_KP_PLUS, 0x6B},   {SDLK_KP_MINUS, 0x6D},     {SDLK_KP_PERIOD, 0x6E},
    {SDLK_KP_DIVIDE, 0x6F}, {SDLK_NUMLOCKCLEAR, 0x90}, {SDLK_SCROLLLOCK, 0x91},  {SDLK_SEMICOLON, 0xBA},
    {SDLK_EQUALS, 0xBB},    {SDLK_COMMA, 0xBC},       {SDLK_MINUS, 0xBD},        {SDLK_PERIOD, 0xBE},
    {SDLK_SLASH, 0xBF},     {SDLK_BACKQUOTE, 0xC0},   {SDLK_LEFTBRACKET, 0xDB},  {SDLK_BACKSLASH, 0xDC},
    {SDLK_RIGHTBRACKET, 0xDD}, {SDLK_QUOTE, 0xDE},
};

}  // namespace

// Scancodes are tested first, so the keypad digits map by position: KP_3 gives 0x61 + 2 = 0x63
// whether Num Lock makes it a digit or an arrow.
int virtual_key_code(const SDL_Keysym& key) {
    // The keypad digits by position, whatever Num Lock says.
    if (key.scancode == SDL_SCANCODE_KP_0) return 0x60;
    if (key.scancode >= SDL_SCANCODE_KP_1 && key.scancode <= SDL_SCANCODE_KP_9)
        return 0x61 + (key.scancode - SDL_SCANCODE_KP_1);

    const SDL_Keycode sym = key.sym;
    if (sym >= SDLK_a && sym <= SDLK_z) return 'A' + (sym - SDLK_a);
    if (sym >= SDLK_0 && sym <= SDLK_9) return '0' + (sym - SDLK_0);
    // F1 to F12 give 0x70 to 0x7B; F13 then starts at 0x7C, so F1 to F24 run without a gap.
    if (sym >= SDLK_F1 && sym <= SDLK_F12) return 0x70 + (sym - SDLK_F1);
    if (sym >= SDLK_F13 && sym <= SDLK_F24) return 0x7C + (sym - SDLK_F13);
    // These symbol tests only catch keypad digits that the scancode tests above did not.
    if (sym == SDLK_KP_0) return 0x60;
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return 0x61 + (sym - SDLK_KP_1);
    // Only a symbol that fell through every range reaches this table; one missing from it yields
    // -1.
    for (const KeyCode& code : kNamedKeys)
        if (code.sdl == sym) return code.virtual_key;
    return -1;
}

// Any key pressed with either Alt held counts, as do both Alt keys themselves and F10 on its own.
bool is_system_key(const SDL_Keysym& key) {
    return (key.mod & KMOD_ALT) != 0 || key.sym == SDLK_LALT || key.sym == SDLK_RALT || key.sym == SDLK_F10;
}

namespace platform {

namespace {

// The next SDL event as a platform event; false for one that carries none.
bool sdl_event(const SDL_Event& message, InputEvent& event) {
    // Cleared first so fields a kind does not set, such as key on a motion event, never carry
    // values from the previous call.
    event = {};
    switch (message.type) {
        case SDL_QUIT: event.kind = InputKind::quit; return true;
        case SDL_WINDOWEVENT:
            // The releases of what is held now go to another window.
            if (message.window.event == SDL_WINDOWEVENT_FOCUS_LOST) release_held_input(held_input);
            // Every window event but close carries nothing and returns false.
            if (message.window.event != SDL_WINDOWEVENT_CLOSE) break;
            event.kind = InputKind::close;
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            event.kind = message.type == SDL_MOUSEBUTTONDOWN ? InputKind::button_down : InputKind::button_up;
            event.button = message.button.button == SDL_BUTTON_LEFT     ? MouseButtonId::left
                           : message.button.button == SDL_BUTTON_RIGHT  ? MouseButtonId::right
                           : message.button.button == SDL_BUTTON_MIDDLE ? MouseButtonId::middle
                                                                        : MouseButtonId::other;
            event.x = message.button.x;
            event.y = message.button.y;
            return true;
        case SDL_MOUSEMOTION:
            event.kind = InputKind::motion;
            event.x = message.motion.x;
            event.y = message.motion.y;
            return true;
        case SDL_MOUSEWHEEL:
            event.kind = InputKind::wheel;
            // A flipped wheel is negated so one direction always has one sign: y = 1 flipped gives
            // -1.
            event.wheel_steps =
                message.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -message.wheel.y : message.wheel.y;
            return true;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            event.kind = message.type == SDL_KEYDOWN ? InputKind::key_down : InputKind::key_up;
            event.key = virtual_key_code(message.key.keysym);
            event.system_key = is_system_key(message.key.keysym);
            event.repeat = message.key.repeat != 0;
            return true;
        default: break;
    }
    return false;
}

}  // namespace

// Queued releases go out before any new SDL event, so focus-loss releases precede later input.
// Each event returned is passed to note_input with held_input, so a later focus loss knows what to
// release.
bool poll_input(InputEvent& event) {
    if (next_release(held_input, event)) return true;
    SDL_Event message;
    while (SDL_PollEvent(&message)) {
        if (sdl_event(message, event)) {
            note_input(held_input, event);
            return true;
        }
        // After an event that carries nothing, such as focus loss, its releases are handed out
        // before the next SDL event is read.
        if (next_release(held_input, event)) return true;
    }
    // False only once SDL's queue and the pending releases are both empty.
    return false;
}

}  // namespace platform
