/*
 * Tests the engine's input pump and its construction: SDL events pushed into the queue are read by
 * the next present() and turned into key, button, wheel and pointer state, and quit requests make
 * present() return false. SDL keys are checked against the codes virtual_key_code gives, and
 * constructions that cannot succeed are checked to be logged and refused without crashing. The
 * helpers in the anonymous namespace each build and push one event. GlTest supplies the engine for
 * the EngineTest cases, while the EngineConstruction cases make their own.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/sdl/input.h"
#include "base/log.h"
#include "support/gl_fixture.h"
#include "support/keys.h"
#include "support/log_capture.h"

namespace {

// The pump adds each event's y to the wheel count, so notches of opposite sign cancel: 1, -1, 1, 1
// gives 2 below.
void push_wheel(int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = y;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&event);
}

// Only the type and the button are set; the window ID and the position stay zero.
void push_button(Uint32 type, Uint8 button) {
    SDL_Event event{};
    event.type = type;
    event.button.button = button;
    SDL_PushEvent(&event);
}

void push_window_close() {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&event);
}

// Builds a key as SDL reports it; the scancode defaults to unknown, so most cases here are mapped
// by the keycode alone.
SDL_Keysym keysym(SDL_Keycode sym, SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN, Uint16 mod = 0) {
    SDL_Keysym key{};
    key.sym = sym;
    key.scancode = scancode;
    key.mod = mod;
    return key;
}

}  // namespace

using EngineTest = GlTest;

TEST_F(EngineTest, FirstContentIsTheClearColour) {
    const auto pixel = read_window_pixel(kWidth / 2, kHeight / 2);
    EXPECT_NEAR(pixel.x, 0.01f, 0.005f);
    EXPECT_NEAR(pixel.y, 0.01f, 0.005f);
    EXPECT_NEAR(pixel.z, 0.01f, 0.005f);
}

TEST(VirtualKeys, SdlKeysBecomeWindowsCodes) {
    EXPECT_EQ(virtual_key_code(keysym(SDLK_F5)), 0x74);
    EXPECT_EQ(virtual_key_code(keysym(SDLK_KP_0, SDL_SCANCODE_KP_0)), 0x60);
    // With Num Lock off, keypad 0 arrives as Insert, so here the scancode, not the keycode,
    // decides the code.
    EXPECT_EQ(virtual_key_code(keysym(SDLK_INSERT, SDL_SCANCODE_KP_0)), 0x60);  // Num Lock off
    EXPECT_EQ(virtual_key_code(keysym(SDLK_KP_7, SDL_SCANCODE_KP_7)), 0x67);
    EXPECT_EQ(virtual_key_code(keysym(SDLK_RETURN)), 0x0D);
    EXPECT_EQ(virtual_key_code(keysym(SDLK_KP_ENTER)), 0x0D);
    EXPECT_EQ(virtual_key_code(keysym(SDLK_ESCAPE)), 0x1B);
    EXPECT_EQ(virtual_key_code(keysym(SDLK_a)), 'A');
    EXPECT_EQ(virtual_key_code(keysym(SDLK_z)), 'Z');
    EXPECT_EQ(virtual_key_code(keysym(SDLK_0)), '0');
    EXPECT_EQ(virtual_key_code(keysym(SDLK_9)), '9');
    EXPECT_EQ(virtual_key_code(keysym(SDLK_F12)), 0x7B);
    EXPECT_EQ(virtual_key_code(keysym(SDLK_LEFT)), 0x25);
    // The author's keys: Tab, Space, Page Up, Page Down, Home, Right.
    for (const auto& [sym, code] : {std::pair{SDLK_TAB, 0x09}, {SDLK_SPACE, 0x20}, {SDLK_PAGEUP, 0x21},
                                    {SDLK_PAGEDOWN, 0x22}, {SDLK_HOME, 0x24}, {SDLK_RIGHT, 0x27}})
        EXPECT_EQ(virtual_key_code(keysym(sym)), code) << code;
    // A key with no mapping gives -1.
    EXPECT_EQ(virtual_key_code(keysym(SDLK_AUDIONEXT)), -1);
    EXPECT_TRUE(is_system_key(keysym(SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT)));
    EXPECT_TRUE(is_system_key(keysym(SDLK_F10)));
    EXPECT_FALSE(is_system_key(keysym(SDLK_F5)));
}

TEST_F(EngineTest, PressedLastsOnePumpDownLastsUntilRelease) {
    // The release comes in the same pump as the press, so pressed is set while down is already
    // clear again.
    push_key(SDLK_a, SDL_SCANCODE_A);  // down and up between two presents
    ASSERT_TRUE(engine->present());
    EXPECT_TRUE(engine->key_pressed['A']);
    EXPECT_FALSE(engine->key_down['A']);

    push_key(SDLK_b, SDL_SCANCODE_B, false);  // held
    ASSERT_TRUE(engine->present());
    EXPECT_FALSE(engine->key_pressed['A']);
    EXPECT_TRUE(engine->key_pressed['B']);
    EXPECT_TRUE(engine->key_down['B']);

    // A present with nothing queued clears pressed but keeps down, because no release has come.
    ASSERT_TRUE(engine->present());
    EXPECT_FALSE(engine->key_pressed['B']);
    EXPECT_TRUE(engine->key_down['B']);

    // Keys pressed with Alt held are system keys: no state change.
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym = keysym(SDLK_c, SDL_SCANCODE_C, KMOD_LALT);
    SDL_PushEvent(&event);
    ASSERT_TRUE(engine->present());
    EXPECT_FALSE(engine->key_pressed['C']);
}

TEST_F(EngineTest, MouseButtonsWheelAndPosition) {
    // Left goes down and up within one pump and right only goes down, so left ends pressed but not
    // down, and right ends both.
    push_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    push_button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
    push_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT);
    push_wheel(1);
    push_wheel(-1);
    push_wheel(1);
    push_wheel(1);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 12;
    motion.motion.y = 34;
    SDL_PushEvent(&motion);
    ASSERT_TRUE(engine->present());
    EXPECT_TRUE(engine->left.pressed);
    EXPECT_FALSE(engine->left.down);
    EXPECT_TRUE(engine->right.pressed);
    EXPECT_TRUE(engine->right.down);
    EXPECT_FALSE(engine->middle.pressed);
    EXPECT_EQ(engine->wheel, 2);  // every notch of the pump counts
    EXPECT_EQ(engine->mouse_x, 12);
    EXPECT_EQ(engine->mouse_y, 34);

    // With an empty queue, the next pump resets the pressed flags and the wheel, but a held button
    // stays down.
    ASSERT_TRUE(engine->present());
    EXPECT_FALSE(engine->left.pressed);
    EXPECT_FALSE(engine->right.pressed);
    EXPECT_TRUE(engine->right.down);
    EXPECT_EQ(engine->wheel, 0);
}

TEST_F(EngineTest, KeypadZeroTogglesFullscreen) {
    // The second keypad-0 press goes to windowed, not back to hidden, so hidden is set directly at
    // the end.
    ASSERT_EQ(engine->display_mode, DisplayMode::hidden);
    push_key(SDLK_KP_0, SDL_SCANCODE_KP_0);
    ASSERT_TRUE(engine->present());
    EXPECT_EQ(engine->display_mode, DisplayMode::fullscreen);
    push_key(SDLK_KP_0, SDL_SCANCODE_KP_0);
    ASSERT_TRUE(engine->present());
    EXPECT_EQ(engine->display_mode, DisplayMode::windowed);
    engine->set_display_mode(DisplayMode::hidden);
    EXPECT_EQ(engine->display_mode, DisplayMode::hidden);
}

// Escape in the same pump makes present() return false before the keypad-0 action runs, though
// Escape's own key state is still recorded.
TEST_F(EngineTest, QuitRequestsSkipTheKeyActions) {
    push_key(SDLK_KP_0, SDL_SCANCODE_KP_0);
    push_key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(engine->present());
    EXPECT_EQ(engine->display_mode, DisplayMode::hidden);  // keypad 0 did not run
    EXPECT_TRUE(engine->key_pressed[0x1B]);

    push_window_close();
    EXPECT_FALSE(engine->present());

    SDL_Event alt_f4{};
    alt_f4.type = SDL_KEYDOWN;
    alt_f4.key.keysym = keysym(SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT);
    SDL_PushEvent(&alt_f4);
    EXPECT_FALSE(engine->present());

    // After the three quit requests, an empty queue lets present() return true again, so a quit
    // only ends the pump that read it.
    EXPECT_TRUE(engine->present());  // nothing queued: go on

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    push_key(SDLK_KP_0, SDL_SCANCODE_KP_0);
    EXPECT_FALSE(engine->present());
    EXPECT_FALSE(engine->key_pressed[0x60]);  // the queue behind a quit is not read
    EXPECT_EQ(engine->display_mode, DisplayMode::hidden);
}

TEST(EngineConstruction, BannerLinesInOrder) {
    LogCapture log;
    Engine engine(32, 32, DisplayMode::hidden, "test", 32, 24);
    ASSERT_TRUE(engine.ready());
    const std::string& text = log.text();
    // rfind starting at position 0 checks that the log begins with the banner.
    ASSERT_EQ(text.rfind("Welcome to ORVANE.\n\ngl  4.5", 0), 0u) << text;
    const auto on = text.find("\non  ");
    const auto by = text.find("\nby  ");
    const auto sl = text.find("\nsl  ");
    ASSERT_NE(sl, std::string::npos);
    EXPECT_LT(on, by);
    EXPECT_LT(by, sl);
    // A blank line after the sl line ends the banner.
    EXPECT_NE(text.find("\n\n", sl), std::string::npos);
    EXPECT_TRUE(log.has_line("textures: bound texture units (no GL_ARB_bindless_texture)") ||
                log.has_line("textures: bindless handles (GL_ARB_bindless_texture)"));
}

TEST(EngineConstruction, ImpossibleSizeOrDriverIsReportedNotCrashed) {
    LogCapture log;
    {
        // A zero width fails construction, and present() on an engine that is not ready returns
        // false.
        Engine engine(0, 10, DisplayMode::hidden, "test", 32, 24);
        EXPECT_FALSE(engine.ready());
        EXPECT_FALSE(engine.present());
    }
    EXPECT_TRUE(log.has_line("ORVANE: can't open a 0x10 window."));

    // One pixel past what the driver renders is refused before anything is made for it.
    GLint texture = 0, viewport[2] = {};
    {
        // This engine exists only so that a GL context is there for the limit queries, which are
        // read inside its scope.
        Engine small(8, 8, DisplayMode::hidden, "test", 32, 24);
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
        glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    }
    // The limit is the smallest of the texture size and both viewport dimensions; for example,
    // 16384, 32768 and 32768 give 16384, so the request is 16385 wide.
    const int limit = std::min({texture, viewport[0], viewport[1]});
    Engine engine(limit + 1, 8, DisplayMode::hidden, "test", 32, 24);
    EXPECT_FALSE(engine.ready());
    // The size is refused before the pixel buffer is filled, so pixels stays empty.
    EXPECT_TRUE(engine.pixels.empty());
    const std::string size = std::to_string(limit);
    EXPECT_TRUE(log.has_line("ORVANE: can't render a " + std::to_string(limit + 1) +
                             "x8 picture; this OpenGL renders at most " + size + "x" + size + "."))
        << log.text();
}
