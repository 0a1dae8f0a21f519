// Display modes on a real X server (a private Xvfb, 1024x768, given an
// extra 800x600 mode through RandR): what the window and the display really
// do in windowed and fullscreen mode, read back from SDL and from X.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

#include "engine/engine.h"
#include "base/log.h"
#include "platform/sdl/window.h"
#include "support/virtual_display.h"
#include "support/log_capture.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace {

using Size = std::pair<int, int>;

class DisplayModeTest : public ::testing::Test {
protected:
    // The server forgets a mode when the client that made it goes, so this
    // connection stays open for the whole suite.
    static void SetUpTestSuite() {
        display = new VirtualDisplay(1024, 768);
        setenv("DISPLAY", display->name().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        x = display->running() ? XOpenDisplay(display->name().c_str()) : nullptr;
        if (!x) return;
        XRRScreenResources* resources = XRRGetScreenResources(x, DefaultRootWindow(x));
        char name[] = "800x600";
        XRRModeInfo mode{0, 800, 600, 800 * 600 * 60, 0, 0, 800, 0, 0, 0, 600, name, 7, 0};  // 60 Hz
        XRRAddOutputMode(x, resources->outputs[0], XRRCreateMode(x, DefaultRootWindow(x), &mode));
        XRRFreeScreenResources(resources);
        XSync(x, False);
    }
    static void TearDownTestSuite() {
        if (x) XCloseDisplay(x);
        delete display;
    }
    void SetUp() override { ASSERT_NE(x, nullptr) << display->error(); }

    // The mode the screen shows now, as X reports it.
    static Size screen_mode() {
        XRRScreenResources* resources = XRRGetScreenResources(x, DefaultRootWindow(x));
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(x, resources, resources->crtcs[0]);
        const Size size{crtc->width, crtc->height};
        XRRFreeCrtcInfo(crtc);
        XRRFreeScreenResources(resources);
        return size;
    }

    // Where X has the engine's window (position, then size), once SDL's requests have reached it.
    static std::pair<Size, Size> window_on_x(const Engine& engine) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        XWindowAttributes on_x{};
        if (SDL_GetWindowWMInfo(sdl_window(engine.window), &info)) {
            XSync(info.info.x11.display, False);
            XGetWindowAttributes(x, info.info.x11.window, &on_x);
        }
        EXPECT_EQ(on_x.map_state, IsViewable);
        return {{on_x.x, on_x.y}, {on_x.width, on_x.height}};
    }

    static void expect_windowed(const Engine& engine, Size size) {
        const Uint32 flags = SDL_GetWindowFlags(sdl_window(engine.window));
        EXPECT_EQ(flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_RESIZABLE), 0u);
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
        Size drawable;
        SDL_GL_GetDrawableSize(sdl_window(engine.window), &drawable.first, &drawable.second);
        EXPECT_EQ(drawable, size);
        const Size centred{(1024 - size.first) / 2, (768 - size.second) / 2};
        EXPECT_EQ(window_on_x(engine), std::make_pair(centred, size));
        EXPECT_EQ(screen_mode(), Size(1024, 768));
    }

    static VirtualDisplay* display;
    static Display* x;
};

VirtualDisplay* DisplayModeTest::display = nullptr;
Display* DisplayModeTest::x = nullptr;

}  // namespace

TEST_F(DisplayModeTest, WindowedFullscreenAndBackAndTheDesktopModeRestoredAtTheEnd) {
    {
        Engine engine(800, 600, DisplayMode::windowed, "Velmora", 32, 24);
        ASSERT_TRUE(engine.ready());
        expect_windowed(engine, {800, 600});
        for (int round = 0; round < 2; ++round) {
            engine.set_display_mode(DisplayMode::fullscreen);
            EXPECT_EQ(SDL_GetWindowFlags(sdl_window(engine.window)) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_BORDERLESS),
                      Uint32{SDL_WINDOW_FULLSCREEN | SDL_WINDOW_BORDERLESS});
            EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
            EXPECT_EQ(screen_mode(), Size(800, 600));
            EXPECT_EQ(window_on_x(engine), std::make_pair(Size(0, 0), Size(800, 600)));
            if (round == 0) {
                engine.set_display_mode(DisplayMode::windowed);
                expect_windowed(engine, {800, 600});
            }
        }
    }
    EXPECT_EQ(screen_mode(), Size(1024, 768));  // destroyed in fullscreen
}

TEST_F(DisplayModeTest, FullscreenWithoutAModeOfTheSizeStaysWindowed) {
    LogCapture log;
    Engine engine(640, 480, DisplayMode::fullscreen, "Velmora", 32, 24);
    ASSERT_TRUE(engine.ready());
    EXPECT_EQ(engine.display_mode, DisplayMode::windowed);
    expect_windowed(engine, {640, 480});
    EXPECT_TRUE(log.has_line("ORVANE: the display has no 640x480 mode (fullscreen gave 800x600); staying windowed."))
        << log.text();
}
