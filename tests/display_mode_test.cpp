// Display modes on a real X server (a private Xvfb, 1024x768, given an
// extra 800x600 mode through RandR): what the window and the display really
// do in windowed and fullscreen mode, read back from SDL and from X.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "engine/engine.h"
#include "engine/log.h"
#include "support/virtual_display.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace {

struct Size {
    int width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Size& size) { return out << size.width << "x" << size.height; }

class DisplayModeTest : public ::testing::Test {
protected:
    // The server forgets a mode when the client that made it goes, so this
    // connection stays open for the whole suite.
    static void SetUpTestSuite() {
        display = new VirtualDisplay(1024, 768);
        if (!display->running()) return;
        setenv("DISPLAY", display->name().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        x = XOpenDisplay(display->name().c_str());
        if (!x) return;
        XRRScreenResources* resources = XRRGetScreenResources(x, DefaultRootWindow(x));
        char name[] = "800x600";
        XRRModeInfo mode{};
        mode.width = 800;
        mode.height = 600;
        mode.dotClock = 800 * 600 * 60;
        mode.hTotal = 800;
        mode.vTotal = 600;
        mode.name = name;
        mode.nameLength = static_cast<unsigned>(std::strlen(name));
        XRRAddOutputMode(x, resources->outputs[0], XRRCreateMode(x, DefaultRootWindow(x), &mode));
        XRRFreeScreenResources(resources);
        XSync(x, False);
    }
    static void TearDownTestSuite() {
        if (x) XCloseDisplay(x);
        x = nullptr;
        delete display;
        display = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(display->running()) << display->error();
        ASSERT_NE(x, nullptr);
    }

    // The mode the screen shows now, as X reports it.
    static Size screen_mode() {
        XRRScreenResources* resources = XRRGetScreenResources(x, DefaultRootWindow(x));
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(x, resources, resources->crtcs[0]);
        const Size size{static_cast<int>(crtc->width), static_cast<int>(crtc->height)};
        XRRFreeCrtcInfo(crtc);
        XRRFreeScreenResources(resources);
        return size;
    }

    // Where X has the engine's window, after SDL's requests have reached it.
    static XWindowAttributes window_on_x(const Engine& engine) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        XWindowAttributes attributes{};
        if (!SDL_GetWindowWMInfo(engine.window, &info)) return attributes;
        XSync(info.info.x11.display, False);
        XGetWindowAttributes(x, info.info.x11.window, &attributes);
        return attributes;
    }

    static void expect_windowed(const Engine& engine, Size size) {
        const Uint32 flags = SDL_GetWindowFlags(engine.window);
        EXPECT_TRUE(flags & SDL_WINDOW_SHOWN);
        EXPECT_FALSE(flags & SDL_WINDOW_FULLSCREEN);
        EXPECT_FALSE(flags & SDL_WINDOW_BORDERLESS);
        EXPECT_FALSE(flags & SDL_WINDOW_RESIZABLE);
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
        Size drawable;
        SDL_GL_GetDrawableSize(engine.window, &drawable.width, &drawable.height);
        EXPECT_EQ(drawable, size);
        const XWindowAttributes on_x = window_on_x(engine);
        EXPECT_EQ(on_x.map_state, IsViewable);
        EXPECT_EQ((Size{on_x.width, on_x.height}), size);
        EXPECT_EQ(on_x.x, (1024 - size.width) / 2);
        EXPECT_EQ(on_x.y, (768 - size.height) / 2);
        EXPECT_EQ(screen_mode(), (Size{1024, 768}));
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
            const Uint32 flags = SDL_GetWindowFlags(engine.window);
            EXPECT_TRUE(flags & SDL_WINDOW_FULLSCREEN);
            EXPECT_TRUE(flags & SDL_WINDOW_BORDERLESS);
            EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
            EXPECT_EQ(screen_mode(), (Size{800, 600}));
            const XWindowAttributes on_x = window_on_x(engine);
            EXPECT_EQ((Size{on_x.width, on_x.height}), (Size{800, 600}));
            EXPECT_EQ(on_x.x, 0);
            EXPECT_EQ(on_x.y, 0);
            if (round == 0) {
                engine.set_display_mode(DisplayMode::windowed);
                expect_windowed(engine, {800, 600});
            }
        }
    }
    EXPECT_EQ(screen_mode(), (Size{1024, 768}));  // destroyed in fullscreen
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
