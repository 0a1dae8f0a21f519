// The settings dialog on a real X server (a private Xvfb): frames are
// stepped one at a time, keys and text arrive as SDL events, the pointer is
// set where ImGui reads it. Screenshots land in the test's working folder.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/dialog_picture.h"
#include "app/run.h"
#include "platform/sdl/settings_dialog.h"
#include "engine/engine.h"
#include "engine/message_box.h"
#include "platform/sdl/window.h"
#include "support/files.h"
#include "support/process.h"
#include "support/virtual_display.h"

namespace {

// The default pointer for step, far off the window so that no control is hovered.
constexpr float kNowhere = -100000.0f;  // a pointer position outside the window

// One virtual X display serves every test in the suite. SetUpTestSuite points SDL at it over X11,
// and SetUp fails each test when the server is not running.
class SettingsDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        display = new VirtualDisplay(1024, 768);
        // When the server did not start, the environment is left as it was and each test's SetUp
        // reports the display's error.
        if (!display->running()) return;
        setenv("DISPLAY", display->name().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        // Without this, SDL could pick a Wayland session instead of the virtual X server.
        unsetenv("WAYLAND_DISPLAY");
    }
    static void TearDownTestSuite() {
        delete display;
        display = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(display->running()) << "no X server for the dialog: " << display->error(); }

    // Created in SetUpTestSuite and deleted in TearDownTestSuite; the tests only read it.
    static VirtualDisplay* display;
};

VirtualDisplay* SettingsDialogTest::display = nullptr;

// What the program gives the dialog, drawn once for all the tests.
const platform::DialogRequest& program_request() {
    // A function-local static, built on the first call and shared by later tests; a test that
    // needs changes copies it first.
    static const platform::DialogRequest request = settings_dialog_request();
    return request;
}

// One frame with the pointer at (x, y) and the left button as given.
bool step(SettingsDialog& dialog, float x = kNowhere, float y = kNowhere, bool down = false,
          std::vector<std::uint8_t>* capture = nullptr) {
    DialogInput input;
    // The dialog uses these coordinates and this button state instead of the real pointer.
    input.pointer_override = true;
    input.pointer_x = x;
    input.pointer_y = y;
    input.pointer_down = down;
    // When capture is not null, the frame's RGBA pixels are written into it.
    input.capture = capture;
    // True when the dialog ended in this frame.
    return dialog.frame(input);
}

// Moves onto a control, presses and releases there, and moves away; true
// when the dialog ended during the click.
bool click(SettingsDialog& dialog, const ControlRect& control) {
    const float x = control.centre_x(), y = control.centre_y();
    // Four frames: hover, press, release, move away. Hovering comes first so the control is under
    // the pointer before the press. The || stops at the first frame that ends the dialog, so no
    // frame runs after it has ended.
    return step(dialog, x, y) || step(dialog, x, y, true) || step(dialog, x, y) || step(dialog);
}

// Declared ahead because press_space uses it before its definition.
void type_text(const SettingsDialog& dialog, const char* text);

// Queues a key-down and then a key-up for the dialog's window; they are handled on the next step.
void push_key(const SettingsDialog& dialog, SDL_Keycode key, SDL_Scancode scancode, Uint16 mod = 0) {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event event{};
        event.type = type;
        event.key.windowID = dialog.window_id();
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = key;
        event.key.keysym.scancode = scancode;
        event.key.keysym.mod = mod;
        SDL_PushEvent(&event);
    }
}

void press_enter(const SettingsDialog& dialog) { push_key(dialog, SDLK_RETURN, SDL_SCANCODE_RETURN); }
void press_escape(const SettingsDialog& dialog) { push_key(dialog, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE); }
// With the text a real keyboard sends along.
void press_space(const SettingsDialog& dialog) {
    push_key(dialog, SDLK_SPACE, SDL_SCANCODE_SPACE);
    // A real space key also sends SDL_TEXTINPUT with " ", so focused text fields see it as well.
    type_text(dialog, " ");
}
void press_tab(const SettingsDialog& dialog, Uint16 mod = 0) { push_key(dialog, SDLK_TAB, SDL_SCANCODE_TAB, mod); }

void type_text(const SettingsDialog& dialog, const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = dialog.window_id();
    // Copies at most one byte less than the buffer, and the zeroed event keeps the last byte a
    // terminator; longer text is cut short.
    std::strncpy(event.text.text, text, sizeof event.text.text - 1);
    SDL_PushEvent(&event);
}

// Clicks into the field (which selects its text), types over it and lets the
// field take the text in.
void replace_text(SettingsDialog& dialog, const char* text) {
    click(dialog, dialog.layout().resolution_field);
    // A frame with the pointer still on the field lets it take the keyboard before the text
    // arrives.
    step(dialog, dialog.layout().resolution_field.centre_x(), dialog.layout().resolution_field.centre_y());
    type_text(dialog, text);
    // This frame is where the field takes in the queued text.
    step(dialog);
}

void save_png(const std::vector<std::uint8_t>& rgba, int width, int height, const std::string& path) {
    // The surface wraps the vector's pixels without owning them; SDL's signature needs a non-const
    // pointer. Row pitch is width * 4 bytes.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba.data()), width, height,
                                                              32, width * 4, SDL_PIXELFORMAT_RGBA32);
    // ASSERT in a void function returns from this function only, and no surface is left to free.
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    EXPECT_EQ(IMG_SavePNG(surface, path.c_str()), 0) << SDL_GetError();
    SDL_FreeSurface(surface);
}

// The tooltip window ImGui drew in the last frame, or null.
ImGuiWindow* active_tooltip() {
    ImGuiContext* context = ImGui::GetCurrentContext();
    // Null after the dialog has torn ImGui down.
    if (!context) return nullptr;
    // Looks through every ImGui window. Active marks those drawn in the last frame, so a tooltip
    // from earlier frames is not counted.
    for (ImGuiWindow* window : context->Windows)
        if ((window->Flags & ImGuiWindowFlags_Tooltip) && window->Active) return window;
    return nullptr;
}

// "WxH", then "start" or "quit", then "fullscreen" or "windowed".
std::string describe(const platform::DialogChoice& choice) {
    // For example width 1280, height 720, start true and fullscreen false give "1280x720 start
    // windowed". The dialogs ended without starting in these tests give "0x0 quit windowed".
    return std::to_string(choice.width) + "x" + std::to_string(choice.height) + (choice.start ? " start" : " quit") +
           (choice.fullscreen ? " fullscreen" : " windowed");
}

// The id of the display's window whose name is exactly name, waiting up to
// timeout_ms for it to appear; empty when none did.
std::string find_window(const std::string& display, const std::string& name, int timeout_ms) {
    // Polls about every 100 ms until the deadline. The do loop makes at least one attempt even
    // with a zero timeout.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    do {
        const auto found =
            run_command("DISPLAY=" + display + " timeout 5 xdotool search --name '^" + name + "$' 2>/dev/null");
        // When several windows match, the first id listed is returned.
        if (found.exit_code == 0 && !found.output.empty()) return found.output.substr(0, found.output.find('\n'));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < deadline);
    return {};
}

// Gives the window the keyboard focus and presses key there, as a user would.
void press_in_window(const std::string& display, const std::string& window, const std::string& key) {
    // --sync waits until the focus has really moved, so the key goes to that window.
    run_command("DISPLAY=" + display + " timeout 5 xdotool windowfocus --sync " + window);
    run_command("DISPLAY=" + display + " timeout 5 xdotool key " + key);
}

// command -v exits with 0 only when the command is found on PATH.
bool xdotool_installed() { return run_command("command -v xdotool").exit_code == 0; }

}  // namespace

TEST_F(SettingsDialogTest, FirstFrameShowsOurPictureAndTheProposedSettings) {
    SettingsDialog dialog(program_request());
    ASSERT_TRUE(dialog.ready()) << dialog.error();
    std::vector<std::uint8_t> frame;
    // The capture buffer is written again on each frame, so the second frame's pixels are the ones
    // checked.
    EXPECT_FALSE(step(dialog, kNowhere, kNowhere, false, &frame));
    // A second frame: ImGui sizes some things from the frame before.
    EXPECT_FALSE(step(dialog, kNowhere, kNowhere, false, &frame));
    // Four bytes, RGBA, per pixel of the dialog's fixed size.
    ASSERT_EQ(frame.size(), std::size_t{SettingsDialog::kWidth} * SettingsDialog::kHeight * 4);
    save_png(frame, SettingsDialog::kWidth, SettingsDialog::kHeight, "settings_dialog.png");

    EXPECT_EQ(dialog.resolution_text(), "1920x1080");
    EXPECT_TRUE(dialog.message().empty());

    // The picture sits at (5, 5), upright and unscaled: every pixel of the
    // window there is the drawn picture's pixel.
    const ControlRect& picture = dialog.layout().picture;
    EXPECT_EQ(picture.left, 5.0f);
    EXPECT_EQ(picture.top, 5.0f);
    EXPECT_EQ(picture.right - picture.left, static_cast<float>(kDialogPictureWidth));
    EXPECT_EQ(picture.bottom - picture.top, static_cast<float>(kDialogPictureHeight));
    const std::vector<std::uint8_t> drawn = draw_dialog_picture();
    int mismatches = 0;
    for (int y = 0; y < kDialogPictureHeight; ++y)
        for (int x = 0; x < kDialogPictureWidth; ++x)
            for (int c = 0; c < 3; ++c) {
                // Picture pixel (x, y) is read at window pixel (x + 5, y + 5), with row 0 at the
                // top. Only RGB is compared, with one step of slack each.
                const int shown = frame[((y + 5) * SettingsDialog::kWidth + x + 5) * 4 + c];
                const int expected = drawn[(y * kDialogPictureWidth + x) * 4 + c];
                if (std::abs(shown - expected) > 1) ++mismatches;
            }
    EXPECT_EQ(mismatches, 0);

    // Every control lies inside the window, right of the picture, and none overlaps another.
    const DialogLayout& layout = dialog.layout();
    // The five interactive controls; the picture is left out because it is the reference.
    const ControlRect controls[] = {layout.resolution_field, layout.resolution_list_button, layout.fullscreen_box,
                                    layout.start_button, layout.quit_button};
    for (const ControlRect& control : controls) {
        EXPECT_GT(control.left, picture.right);
        EXPECT_LE(control.right, static_cast<float>(SettingsDialog::kWidth));
        EXPECT_LE(control.bottom, static_cast<float>(SettingsDialog::kHeight));
        EXPECT_GT(control.bottom - control.top, 10.0f);
        for (const ControlRect& other : controls) {
            if (&other == &control) continue;
            // Two rectangles are apart when they are separated along either axis; touching edges
            // count as apart.
            const bool apart = control.right <= other.left || other.right <= control.left ||
                               control.bottom <= other.top || other.bottom <= control.top;
            EXPECT_TRUE(apart);
        }
    }
}

TEST_F(SettingsDialogTest, EnterWithoutTouchingAnythingStartsFullHdFullscreenAndLeavesNothingOpen) {
    {
        SettingsDialog dialog(program_request());
        ASSERT_TRUE(dialog.ready()) << dialog.error();
        // One frame is shown before the key arrives.
        step(dialog);
        press_enter(dialog);
        // Enter is handled in this frame, which ends the dialog and so returns true.
        EXPECT_TRUE(step(dialog));
        EXPECT_EQ(describe(dialog.choice()), "1920x1080 start fullscreen");
    }
    // The dialog's window, context and ImGui are gone, so the demo's window opens next.
    EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
    // Zero means SDL's video subsystem has been shut down again.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    // The demo's own window opening after the dialog shows that nothing from the dialog stands in
    // the way.
    Engine engine(64, 48, DisplayMode::windowed, "Velmora", 32, 24);
    EXPECT_TRUE(engine.ready());
}

TEST_F(SettingsDialogTest, EscapeCloseBoxAndQuitEndWithoutStarting) {
    {
        SettingsDialog dialog(program_request());
        ASSERT_TRUE(dialog.ready()) << dialog.error();
        step(dialog);
        press_escape(dialog);
        EXPECT_TRUE(step(dialog));
        EXPECT_EQ(describe(dialog.choice()), "0x0 quit windowed");
    }
    {
        SettingsDialog dialog(program_request());
        ASSERT_TRUE(dialog.ready()) << dialog.error();
        step(dialog);
        // The same event that a window manager's close box produces.
        SDL_Event close{};
        close.type = SDL_WINDOWEVENT;
        close.window.event = SDL_WINDOWEVENT_CLOSE;
        close.window.windowID = dialog.window_id();
        SDL_PushEvent(&close);
        EXPECT_TRUE(step(dialog));
        EXPECT_EQ(describe(dialog.choice()), "0x0 quit windowed");
    }
    {
        SettingsDialog dialog(program_request());
        ASSERT_TRUE(dialog.ready()) << dialog.error();
        step(dialog);
        // click returns true because the dialog ends during the click.
        EXPECT_TRUE(click(dialog, dialog.layout().quit_button));
        EXPECT_EQ(describe(dialog.choice()), "0x0 quit windowed");
    }
}

TEST_F(SettingsDialogTest, ChoosingTheSmallSizeAndUntickingGivesAWindowedRun) {
    SettingsDialog dialog(program_request());
    ASSERT_TRUE(dialog.ready()) << dialog.error();
    step(dialog);

    // The list opens below the field with the three entries in order.
    ASSERT_FALSE(click(dialog, dialog.layout().resolution_list_button));
    std::vector<std::uint8_t> frame;
    // One more frame so the opened list is drawn and its rectangles are filled in.
    step(dialog, kNowhere, kNowhere, false, &frame);
    save_png(frame, SettingsDialog::kWidth, SettingsDialog::kHeight, "settings_dialog_list.png");
    // A reference, so later reads of it see the layout from the latest frame.
    const DialogLayout& layout = dialog.layout();
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(layout.resolution_choices[i].bottom, layout.resolution_choices[i].top) << i;
        // Each entry starts at or below the field's bottom, and each starts below the one before.
        EXPECT_GE(layout.resolution_choices[i].top, layout.resolution_field.bottom) << i;
        if (i > 0) {
            EXPECT_GT(layout.resolution_choices[i].top, layout.resolution_choices[i - 1].top);
        }
    }

    // Escape closes the open list, not the dialog.
    press_escape(dialog);
    // Two frames pass after Escape, and the dialog stays open on both.
    EXPECT_FALSE(step(dialog));
    EXPECT_FALSE(step(dialog));
    // A choice rectangle with bottom 0 means that the list is closed.
    EXPECT_EQ(layout.resolution_choices[0].bottom, 0.0f);

    ASSERT_FALSE(click(dialog, layout.resolution_list_button));
    // A frame so the reopened list is placed before its first entry is clicked.
    step(dialog);
    ASSERT_FALSE(click(dialog, layout.resolution_choices[0]));
    EXPECT_EQ(dialog.resolution_text(), "1280x720");
    EXPECT_EQ(layout.resolution_choices[0].bottom, 0.0f);  // choosing closed the list

    // Unticks the box, which is ticked by default as the Enter test shows.
    ASSERT_FALSE(click(dialog, layout.fullscreen_box));
    EXPECT_TRUE(click(dialog, layout.start_button));
    EXPECT_EQ(describe(dialog.choice()), "1280x720 start windowed");
}

TEST_F(SettingsDialogTest, TypedSizeIsTaken) {
    SettingsDialog dialog(program_request());
    ASSERT_TRUE(dialog.ready()) << dialog.error();
    step(dialog);
    // The list is not used here; the fullscreen default stays.
    replace_text(dialog, "800x600");
    EXPECT_EQ(dialog.resolution_text(), "800x600");
    press_enter(dialog);
    EXPECT_TRUE(step(dialog));
    EXPECT_EQ(describe(dialog.choice()), "800x600 start fullscreen");
}

TEST_F(SettingsDialogTest, SizesThatAreNotPositiveKeepTheDialogOpenWithANote) {
    SettingsDialog dialog(program_request());
    ASSERT_TRUE(dialog.ready()) << dialog.error();
    step(dialog);

    click(dialog, dialog.layout().resolution_list_button);
    step(dialog);
    // The third entry is placeholder text rather than a size, so Enter with it is refused.
    click(dialog, dialog.layout().resolution_choices[2]);
    ASSERT_EQ(dialog.resolution_text(), "WxH (write your own)");
    press_enter(dialog);
    EXPECT_FALSE(step(dialog));
    EXPECT_EQ(dialog.message(), "Give a size such as 1280x720.");
    std::vector<std::uint8_t> frame;
    step(dialog, kNowhere, kNowhere, false, &frame);
    save_png(frame, SettingsDialog::kWidth, SettingsDialog::kHeight, "settings_dialog_note.png");

    // Zero, a negative width, a negative height, no "x", and no width: each is refused with the
    // same note.
    for (const char* text : {"0x0", "-640x480", "640x-480", "1600", "x600"}) {
        replace_text(dialog, text);
        ASSERT_EQ(dialog.resolution_text(), text);
        // Editing the field clears the note left by the previous refusal.
        EXPECT_TRUE(dialog.message().empty()) << "editing clears the note: " << text;
        press_enter(dialog);
        EXPECT_FALSE(step(dialog)) << text;
        EXPECT_EQ(dialog.message(), "Give a size such as 1280x720.") << text;
        EXPECT_FALSE(dialog.choice().start) << text;
    }

    // Start with the mouse is refused the same way; a good size then goes through.
    EXPECT_FALSE(click(dialog, dialog.layout().start_button));
    replace_text(dialog, "640x480");
    press_enter(dialog);
    EXPECT_TRUE(step(dialog));
    EXPECT_EQ(describe(dialog.choice()), "640x480 start fullscreen");
}

TEST_F(SettingsDialogTest, SizesBeyondWhatTheGpuRendersKeepTheDialogOpenWithTheLimit) {
    SettingsDialog dialog(program_request());
    ASSERT_TRUE(dialog.ready()) << dialog.error();
    step(dialog);
    // The limits are queried after a frame so that the dialog's GL context is current.
    GLint texture = 0, viewport[2] = {};  // of the dialog's context, current after a frame
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    // The smallest of the texture limit and both viewport limits. For example, 16384 everywhere
    // gives a limit of 16384 and tried sizes of 16385.
    const int limit = std::min({texture, viewport[0], viewport[1]});
    const std::string over = std::to_string(limit + 1);
    // The third size is beyond the range of int and still gets the same note.
    for (const std::string& text : {over + "x720", "720x" + over, std::string("99999999999x720")}) {
        replace_text(dialog, text.c_str());
        press_enter(dialog);
        EXPECT_FALSE(step(dialog)) << text;
        EXPECT_EQ(dialog.message(), "Too large: at most " + std::to_string(limit) + "x" + std::to_string(limit) + ".");
    }
    // A width exactly at the limit is accepted.
    replace_text(dialog, (std::to_string(limit) + "x1").c_str());
    press_enter(dialog);
    EXPECT_TRUE(step(dialog));
    EXPECT_EQ(describe(dialog.choice()), std::to_string(limit) + "x1 start fullscreen");
}

// The dialog judges nothing itself: the request's refusal gets the field's
// text with the dialog's context current, its note is shown, its size taken.
TEST_F(SettingsDialogTest, TheRequestsRefusalJudgesTheTextAndGivesTheSize) {
    platform::DialogRequest request = program_request();
    std::vector<std::string> asked;
    bool context_current = true;
    // Records each text it is asked about and whether a GL context was current then. It gives
    // 321x123 every time, refuses on the first call and accepts on the second by returning an
    // empty note.
    request.refuse_size = [&](const std::string& text, int& width, int& height) {
        asked.push_back(text);
        context_current = context_current && SDL_GL_GetCurrentContext() != nullptr;
        width = 321;
        height = 123;
        return asked.size() == 1 ? "Not today: " + text : std::string();
    };
    SettingsDialog dialog(request);
    ASSERT_TRUE(dialog.ready()) << dialog.error();
    step(dialog);
    replace_text(dialog, "640x480 please");
    press_enter(dialog);
    EXPECT_FALSE(step(dialog));
    EXPECT_EQ(dialog.message(), "Not today: 640x480 please");
    press_enter(dialog);
    EXPECT_TRUE(step(dialog));
    // Called once per Enter, with the field's text unchanged.
    EXPECT_EQ(asked, std::vector<std::string>(2, "640x480 please"));
    EXPECT_TRUE(context_current);
    // The size comes from the callback, not from parsing "640x480 please".
    EXPECT_EQ(describe(dialog.choice()), "321x123 start fullscreen");
}

TEST_F(SettingsDialogTest, KeyboardAloneReachesEveryControlInOrder) {
    SettingsDialog dialog(program_request());
    ASSERT_TRUE(dialog.ready()) << dialog.error();
    step(dialog);
    // Tab moves from the resolution field to the box, start and quit, then wraps back to the
    // field.
    for (DialogControl expected : {DialogControl::resolution, DialogControl::fullscreen_box, DialogControl::start,
                                   DialogControl::quit, DialogControl::resolution}) {
        press_tab(dialog);
        EXPECT_FALSE(step(dialog));
        EXPECT_EQ(dialog.focus(), expected);
    }
    // Shift+Tab from the field wraps backwards to quit.
    press_tab(dialog, KMOD_LSHIFT);
    step(dialog);
    EXPECT_EQ(dialog.focus(), DialogControl::quit);
    // Tab from quit returns the focus to the field.
    press_tab(dialog);
    step(dialog);
    // The field has the keyboard: typing replaces its text.
    step(dialog);
    type_text(dialog, "800x600");
    step(dialog);
    EXPECT_EQ(dialog.resolution_text(), "800x600");
    // The Tab moves the focus to the box and the space then unticks it; the dialog does not end.
    press_tab(dialog);
    press_space(dialog);
    EXPECT_FALSE(step(dialog));
    // The Tab moves the focus to start, so the next space presses it.
    press_tab(dialog);
    step(dialog);
    EXPECT_EQ(dialog.resolution_text(), "800x600");  // the space went to the box, not the field
    press_space(dialog);
    EXPECT_TRUE(step(dialog));
    EXPECT_EQ(describe(dialog.choice()), "800x600 start windowed");
}

TEST_F(SettingsDialogTest, HoveringThePictureSaysBeepBoop) {
    SettingsDialog dialog(program_request());
    ASSERT_TRUE(dialog.ready()) << dialog.error();
    step(dialog);
    EXPECT_EQ(active_tooltip(), nullptr);

    const ControlRect& picture = dialog.layout().picture;
    std::vector<std::uint8_t> frame;
    // The pointer stays on one spot inside the picture, 40 px below its top, for three frames, so
    // the hover has lasted across frames when the tooltip is checked.
    for (int i = 0; i < 3; ++i) step(dialog, picture.centre_x(), picture.top + 40.0f, false, &frame);
    save_png(frame, SettingsDialog::kWidth, SettingsDialog::kHeight, "settings_dialog_tooltip.png");
    const ImGuiWindow* tooltip = active_tooltip();
    ASSERT_NE(tooltip, nullptr);
    const ImVec2 text = ImGui::CalcTextSize("beep boop!");
    // A content size equal to the text's size means the tooltip holds that text and nothing else.
    EXPECT_EQ(tooltip->ContentSize.x, text.x);
    EXPECT_EQ(tooltip->ContentSize.y, text.y);
    // It follows the pointer, near the picture.
    EXPECT_LT(tooltip->Pos.x, picture.right);

    // Elsewhere no tooltip shows: not over the buttons, not beside the picture.
    for (const ControlRect& other : {dialog.layout().start_button, dialog.layout().fullscreen_box}) {
        // Two frames on each spot let a tooltip from an earlier hover go away before the check.
        step(dialog, other.centre_x(), other.centre_y());
        step(dialog, other.centre_x(), other.centre_y());
        EXPECT_EQ(active_tooltip(), nullptr);
    }
    // 2 px right of the picture, just outside it.
    step(dialog, picture.right + 2.0f, picture.centre_y());
    step(dialog, picture.right + 2.0f, picture.centre_y());
    EXPECT_EQ(active_tooltip(), nullptr);
}

TEST(SettingsDialogDisplay, OnlyARealDisplayCountsAsAvailable) {
    // The arguments are the video driver, the X display and the Wayland display. An empty string
    // counts as unset (see 943 and 945).
    EXPECT_TRUE(display_available(nullptr, ":0", nullptr));
    EXPECT_TRUE(display_available(nullptr, nullptr, "wayland-0"));
    EXPECT_TRUE(display_available("", ":1", ""));
    EXPECT_FALSE(display_available(nullptr, nullptr, nullptr));
    EXPECT_FALSE(display_available("", "", ""));
    // The offscreen and dummy drivers count as no display even with both displays set.
    EXPECT_FALSE(display_available("offscreen", ":0", "wayland-0"));
    EXPECT_FALSE(display_available("dummy", ":0", nullptr));
    // A named driver needs its own kind of display: x11 needs an X display and wayland needs a
    // Wayland one. kmsdrm needs neither.
    EXPECT_TRUE(display_available("x11", ":0", nullptr));
    EXPECT_FALSE(display_available("x11", nullptr, "wayland-0"));
    EXPECT_TRUE(display_available("wayland", nullptr, "wayland-0"));
    EXPECT_FALSE(display_available("wayland", ":0", nullptr));
    EXPECT_TRUE(display_available("kmsdrm", nullptr, nullptr));
}

TEST(SettingsDialogDisplay, WithoutADisplayTheProgramSaysWhatToPassAndStops) {
    const std::string program = velmora_executable();
    // One environment with nothing set, and one with the offscreen driver although DISPLAY is set.
    for (const std::string& environment : {std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER"),
                                           std::string("env SDL_VIDEODRIVER=offscreen DISPLAY=:0")}) {
        // timeout 20 bounds the run if the program does not stop.
        const auto run = run_command("timeout 20 " + environment + " " + program);
        EXPECT_EQ(run.exit_code, 1) << environment << "\n" << run.output;
        EXPECT_NE(run.output.find("no display for the settings dialog; pass --resolution WxH and --windowed or "
                                  "--fullscreen"),
                  std::string::npos)
            << run.output;
        // The demo's greeting never appears, so the program stopped before the demo began.
        EXPECT_EQ(run.output.find("Welcome to ORVANE."), std::string::npos);
    }
    // A display that does not answer: SDL would fall back to drawing nowhere.
    const auto run = run_command("timeout 20 env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY DISPLAY=:65000 " + program);
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_NE(run.output.find("velmora: couldn't open the settings dialog: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("pass --resolution WxH and --windowed or --fullscreen"), std::string::npos);
    EXPECT_EQ(run.output.find("Welcome to ORVANE."), std::string::npos);
}

TEST_F(SettingsDialogTest, ProgramShowsTheDialogAndEscapeEndsItWithoutTheDemo) {
    ASSERT_TRUE(xdotool_installed()) << "xdotool is needed to press keys in the program (setup.sh installs it)";
    // The program gets the suite's display and the X11 driver; its output goes to the log file
    // read below.
    const pid_t program = spawn_process(velmora_executable(), {}, {"DISPLAY=" + display->name(), "SDL_VIDEODRIVER=x11"},
                                        "velmora_escape.log");
    ASSERT_GT(program, 0);
    // The dialog's window is titled "Kestrune"; the wait is up to 20 s.
    const std::string dialog = find_window(display->name(), "Kestrune", 20000);
    // The process is killed before the ASSERT, so a failure leaves nothing running.
    if (dialog.empty()) kill_process(program);
    ASSERT_FALSE(dialog.empty()) << "the settings dialog did not appear:\n" << read_file("velmora_escape.log");

    int exit_code = -1;
    // Up to five presses, each followed by a wait of up to 3 s; a negative exit code means the
    // process is still running.
    for (int attempt = 0; attempt < 5 && exit_code < 0; ++attempt) {
        press_in_window(display->name(), dialog, "Escape");
        exit_code = wait_for_process(program, 3000);
    }
    if (exit_code < 0) kill_process(program);
    EXPECT_EQ(exit_code, 0);
    EXPECT_EQ(read_file("velmora_escape.log").find("Welcome to ORVANE."), std::string::npos);
}

TEST_F(SettingsDialogTest, ProgramEndsAtOnceOnCtrlCOrSigtermInTheDialog) {
    for (const int signal_number : {SIGINT, SIGTERM}) {
        const std::string log = "velmora_signal_" + std::to_string(signal_number) + ".log";
        const pid_t program =
            spawn_process(velmora_executable(), {}, {"DISPLAY=" + display->name(), "SDL_VIDEODRIVER=x11"}, log);
        ASSERT_GT(program, 0);
        const std::string dialog = find_window(display->name(), "Kestrune", 20000);
        if (dialog.empty()) kill_process(program);
        ASSERT_FALSE(dialog.empty()) << "the settings dialog did not appear:\n" << read_file(log);
        kill(program, signal_number);
        const int exit_code = wait_for_process(program, 3000);
        if (exit_code < 0) kill_process(program);
        // 128 plus the signal number: 130 for SIGINT and 143 for SIGTERM.
        EXPECT_EQ(exit_code, 128 + signal_number);
        EXPECT_EQ(read_file(log).find("Welcome to ORVANE."), std::string::npos) << read_file(log);
    }
}

TEST_F(SettingsDialogTest, ProgramStartsTheDemoWhenEnterIsPressedInTheDialog) {
    ASSERT_TRUE(xdotool_installed()) << "xdotool is needed to press keys in the program (setup.sh installs it)";
    const pid_t program = spawn_process(velmora_executable(), {}, {"DISPLAY=" + display->name(), "SDL_VIDEODRIVER=x11"},
                                        "velmora_enter.log");
    ASSERT_GT(program, 0);
    const std::string dialog = find_window(display->name(), "Kestrune", 20000);
    if (dialog.empty()) kill_process(program);
    ASSERT_FALSE(dialog.empty()) << "the settings dialog did not appear:\n" << read_file("velmora_enter.log");

    // Enter is pressed once: pressed again in the demo it would start a recording.
    press_in_window(display->name(), dialog, "Return");
    // The demo's window is titled "Velmora", unlike the dialog's.
    const std::string demo = find_window(display->name(), "Velmora", 20000);
    if (demo.empty()) kill_process(program);
    ASSERT_FALSE(demo.empty()) << "the demo did not open:\n" << read_file("velmora_enter.log");

    // Loading the whole demo at 1920 x 1080 on a software renderer takes a
    // while, and Escape during loading is ignored: keep pressing.
    int exit_code = -1;
    // Up to 40 tries of about 3 s each, which gives loading roughly two minutes.
    for (int attempt = 0; attempt < 40 && exit_code < 0; ++attempt) {
        press_in_window(display->name(), demo, "Escape");
        exit_code = wait_for_process(program, 3000);
    }
    if (exit_code < 0) kill_process(program);
    EXPECT_EQ(exit_code, 0);
    const std::string output = read_file("velmora_enter.log");
    EXPECT_NE(output.find("Welcome to ORVANE."), std::string::npos) << output;
    // The demo really started and ran without logging any error.
    EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
}

// An X server resets when its last client leaves (Xvfb and a bare xinit do),
// dropping the root window's properties. The demo's window must open over
// the dialog's connection: a reset in between refused the demo's new one,
// and SDL fell back to drawing nowhere.
TEST(SettingsDialogDisplay, DemoOpensOnTheDialogsDisplayWithoutTheServerResetting) {
    ASSERT_TRUE(xdotool_installed()) << "xdotool is needed to press keys in the program (setup.sh installs it)";
    // A separate server instead of the suite's, logging to its own file; this test is a plain TEST
    // without the fixture.
    VirtualDisplay display(1024, 768, "xvfb_resetting.log", true);
    ASSERT_TRUE(display.running()) << display.error();
    const std::string x = "DISPLAY=" + display.name() + " timeout 5 ";
    // An empty SDL_VIDEODRIVER leaves the choice of driver to SDL.
    const pid_t program = spawn_process(velmora_executable(), {}, {"DISPLAY=" + display.name(), "SDL_VIDEODRIVER="},
                                        "velmora_resetting.log");
    ASSERT_GT(program, 0);
    const std::string dialog = find_window(display.name(), "Kestrune", 20000);
    if (dialog.empty()) kill_process(program);
    ASSERT_FALSE(dialog.empty()) << "the settings dialog did not appear:\n" << read_file("velmora_resetting.log");
    // Set while the dialog is connected; a reset would remove it.
    run_command(x + "xprop -root -f VELMORA_MARK 8s -set VELMORA_MARK kept");
    press_in_window(display.name(), dialog, "Return");
    const std::string demo = find_window(display.name(), "Velmora", 20000);
    // Still "kept" after the demo's window opened, so the server did not reset in between.
    EXPECT_NE(run_command(x + "xprop -root VELMORA_MARK").output.find("\"kept\""), std::string::npos);
    kill(program, SIGINT);
    // Up to 60 s, since the demo may still be loading when the signal arrives.
    const int exit_code = wait_for_process(program, 60000);
    if (exit_code < 0) kill_process(program);
    const std::string output = read_file("velmora_resetting.log");
    EXPECT_FALSE(demo.empty()) << "the demo opened no window:\n" << output;
    // 130 is 128 plus SIGINT's number 2.
    EXPECT_EQ(exit_code, 130) << output;
    EXPECT_EQ(output.find("fell back"), std::string::npos) << output;
}
