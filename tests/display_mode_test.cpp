// Display modes on a real X server (a private Xvfb, 1024x768, given an
// extra 800x600 mode through RandR): what the window and the display really
// do in windowed and fullscreen mode, read back from SDL and from X, and
// the picture letterboxed when the display has no mode of its size.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "base/log.h"
#include "platform/sdl/window.h"
#include "support/virtual_display.h"
#include "support/log_capture.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xatom.h>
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

// 640x360: the display has 1024x768 and 800x600, so fullscreen keeps
// 1024x768 and shows the picture scaled to 1024x576 between bars 96 high.
TEST_F(DisplayModeTest, FullscreenWithoutAModeOfTheSizeFillsTheDesktopModeLetterboxed) {
    LogCapture log;
    Engine engine(640, 360, DisplayMode::fullscreen, "Velmora", 32, 24);
    ASSERT_TRUE(engine.ready());
    EXPECT_EQ(engine.display_mode, DisplayMode::fullscreen);
    EXPECT_EQ(screen_mode(), Size(1024, 768));
    EXPECT_EQ(window_on_x(engine), std::make_pair(Size(0, 0), Size(1024, 768)));
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_EQ(std::vector<int>({engine.letterbox.x, engine.letterbox.y, engine.letterbox.width,
                                engine.letterbox.height}),
              std::vector<int>({0, 96, 1024, 576}));
    EXPECT_TRUE(log.has_line("ORVANE: the display has no 640x360 mode: fullscreen at the desktop's 1024x768, the "
                             "picture scaled to 1024x576 between black bars."))
        << log.text();

    // A white picture: white in the box, black bars, and the picture itself
    // (what a recording reads) still 640x360.
    engine.scene_clear = {1, 1, 1, 1};
    clear_screen(engine.scene_clear);
    engine.hold_screen = true;
    // A click in the window lands on the picture pixel drawn under it.
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_LEFT;
    click.button.windowID = SDL_GetWindowID(sdl_window(engine.window));
    click.button.x = 1023;
    click.button.y = 96 + 288;
    SDL_PushEvent(&click);
    ASSERT_TRUE(engine.present());
    EXPECT_TRUE(engine.left.pressed);
    EXPECT_EQ(std::make_pair(engine.left.x, engine.left.y), std::make_pair(639, 180));

    // The next frame before its swap: the window, then the picture.
    show_screen();
    show_letterboxed();
    auto red_at = [](GLuint framebuffer, int x, int y) {
        unsigned char rgba[4] = {};
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return int{rgba[0]};
    };
    EXPECT_EQ(red_at(0, 512, 95), 0);    // bottom bar
    EXPECT_EQ(red_at(0, 512, 672), 0);   // top bar
    EXPECT_EQ(red_at(0, 0, 96), 255);    // the box's corners
    EXPECT_EQ(red_at(0, 1023, 671), 255);
    const GLuint picture = picture_framebuffer();
    ASSERT_NE(picture, 0u);
    GLint colour = 0, width = 0, height = 0;
    glGetNamedFramebufferAttachmentParameteriv(picture, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                               &colour);
    glGetNamedRenderbufferParameteriv(static_cast<GLuint>(colour), GL_RENDERBUFFER_WIDTH, &width);
    glGetNamedRenderbufferParameteriv(static_cast<GLuint>(colour), GL_RENDERBUFFER_HEIGHT, &height);
    EXPECT_EQ(Size(width, height), Size(640, 360));
    EXPECT_EQ(red_at(picture, 639, 359), 255);

    // Windowed again: the picture goes straight to the window.
    engine.set_display_mode(DisplayMode::windowed);
    EXPECT_EQ(engine.letterbox.width, 0);
    EXPECT_EQ(picture_framebuffer(), 0u);
    expect_windowed(engine, {640, 360});
}

// A panel's strut as a window manager publishes it: the work area is the
// screen less 40 rows at the top, so a 1024x768 window does not fit.
TEST_F(DisplayModeTest, AWindowLargerThanTheWorkAreaGoesToItsTopLeftAndSaysSo) {
    const Atom work_area = XInternAtom(x, "_NET_WORKAREA", False);
    const long area[4] = {0, 40, 1024, 728};
    XChangeProperty(x, DefaultRootWindow(x), work_area, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(area), 4);
    XSync(x, False);
    LogCapture log;
    {
        Engine engine(1024, 768, DisplayMode::windowed, "Velmora", 32, 24);
        ASSERT_TRUE(engine.ready());
        EXPECT_EQ(window_on_x(engine), std::make_pair(Size(0, 40), Size(1024, 768)));
        EXPECT_TRUE(log.has_line("ORVANE: the 1024x768 window and its title bar do not fit the 1024x728 work "
                                 "area; placed at its top left."))
            << log.text();
    }
    XDeleteProperty(x, DefaultRootWindow(x), work_area);
    XSync(x, False);
    // One that fits says nothing and stays centred.
    LogCapture quiet;
    Engine engine(800, 600, DisplayMode::windowed, "Velmora", 32, 24);
    ASSERT_TRUE(engine.ready());
    expect_windowed(engine, {800, 600});
    EXPECT_EQ(quiet.text().find("work area"), std::string::npos) << quiet.text();
}
