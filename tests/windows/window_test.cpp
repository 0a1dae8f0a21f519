// The Win32 window back end under Wine: the class, the 4.5 core context,
// the styles, place and cursor of each display mode, what the display
// change does on the session's Xvfb (one 1920x1080 mode: only that size
// can be set, others cover it at that mode), switching to another program
// in fullscreen, a window too big for the work area, the message pump, GL
// entry points and the console rule.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/wglext.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/window.h"

namespace {

constexpr LONG kWindowedStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

platform::Window* open(int width, int height, int gl_minor = 5) {
    platform::WindowRequest request;
    request.width = width;
    request.height = height;
    request.title = "window test";
    request.gl_minor = gl_minor;
    platform::OpenFailure failure = platform::OpenFailure::none;
    std::string why;
    platform::Window* window = platform::open_window(request, failure, why);
    EXPECT_TRUE(window || gl_minor > 5) << why;
    return window;
}

LONG style(platform::Window* window) { return GetWindowLongA(win32_window(window), GWL_STYLE); }
LONG extended_style(platform::Window* window) { return GetWindowLongA(win32_window(window), GWL_EXSTYLE); }

bool cursor_shown() {
    CURSORINFO info{};
    info.cbSize = sizeof info;
    return GetCursorInfo(&info) && (info.flags & CURSOR_SHOWING) != 0;
}

std::vector<long> frame_of(platform::Window* window) {
    RECT frame{};
    GetWindowRect(win32_window(window), &frame);
    return {frame.left, frame.top, frame.right, frame.bottom};
}

// The width of an icon's colour bitmap; 0 for no icon.
int icon_width(HICON icon) {
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info)) return 0;
    BITMAP colour{};
    GetObjectW(info.hbmColor, sizeof colour, &colour);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return colour.bmWidth;
}

DEVMODEA current_mode() {
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode);
    return mode;
}

}  // namespace

TEST(Win32Window, OpensHiddenWithAFourFiveCoreContextInTheClass) {
    platform::Window* window = open(96, 54);
    ASSERT_NE(window, nullptr);
    const HWND handle = win32_window(window);
    char class_name[64] = {};
    GetClassNameA(handle, class_name, sizeof class_name);
    EXPECT_STREQ(class_name, "classy class");
    EXPECT_FALSE(IsWindowVisible(handle));
    EXPECT_EQ(style(window) & WS_POPUP, WS_POPUP);
    EXPECT_TRUE(platform::gl_context_current());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(glGetString(GL_VERSION))).rfind("4.5 (Core Profile)", 0), 0u);
    int width = 0, height = 0;
    platform::drawable_size(window, width, height);
    EXPECT_EQ(width, 96);
    EXPECT_EQ(height, 54);
    // The program's icon (this test carries its resources) at the system's two sizes.
    EXPECT_EQ(icon_width(reinterpret_cast<HICON>(GetClassLongPtrA(handle, GCLP_HICON))), GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(icon_width(reinterpret_cast<HICON>(GetClassLongPtrA(handle, GCLP_HICONSM))),
              GetSystemMetrics(SM_CXSMICON));

    // A 1.1 function from opengl32 itself, a later one from the driver.
    EXPECT_NE(platform::gl_proc_address("glClear"), nullptr);
    EXPECT_NE(platform::gl_proc_address("glCreateBuffers"), nullptr);
    EXPECT_EQ(platform::gl_proc_address("glNoSuchFunctionVELMORA"), nullptr);
    EXPECT_NE(platform::gl_proc_address("glGetTextureHandleARB"), nullptr);  // absent from Mesa: the do-nothing entry

    platform::close_window(window);
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_FALSE(platform::gl_context_current());
    WNDCLASSEXA unused{};
    unused.cbSize = sizeof unused;
    EXPECT_FALSE(GetClassInfoExA(GetModuleHandleA(nullptr), "classy class", &unused));
}

TEST(Win32Window, NoContextOfAnUnknownVersion) {
    platform::WindowRequest request;
    request.width = request.height = 16;
    request.gl_minor = 9;
    platform::OpenFailure failure = platform::OpenFailure::none;
    std::string why;
    EXPECT_EQ(platform::open_window(request, failure, why), nullptr);
    EXPECT_EQ(failure, platform::OpenFailure::context);
    EXPECT_NE(why.find("4.9 core context"), std::string::npos) << why;
    EXPECT_FALSE(platform::gl_context_current());
}

TEST(Win32Window, ModesSetStylesPlaceAndCursorInAnyOrder) {
    const DEVMODEA desktop = current_mode();
    platform::Window* window = open(320, 180);
    ASSERT_NE(window, nullptr);
    const HWND handle = win32_window(window);

    platform::set_window_mode(window, platform::WindowMode::windowed);
    EXPECT_TRUE(IsWindowVisible(handle));
    EXPECT_EQ(style(window) & (kWindowedStyle | WS_THICKFRAME | WS_MAXIMIZEBOX | WS_POPUP), kWindowedStyle);
    EXPECT_EQ(extended_style(window) & (WS_EX_APPWINDOW | WS_EX_WINDOWEDGE), WS_EX_APPWINDOW | WS_EX_WINDOWEDGE);
    RECT client{};
    GetClientRect(handle, &client);
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 180);
    POINT corner{0, 0};
    ClientToScreen(handle, &corner);
    EXPECT_EQ(corner.x, (GetSystemMetrics(SM_CXSCREEN) - 320) / 2);
    EXPECT_EQ(corner.y, (GetSystemMetrics(SM_CYSCREEN) - 180) / 2);
    EXPECT_TRUE(cursor_shown());

    // Windowed first, then fullscreen: the cursor must still go. Xvfb has
    // no 320x180 mode: the window covers the display at the desktop's mode.
    platform::set_window_mode(window, platform::WindowMode::fullscreen);
    EXPECT_TRUE(IsWindowVisible(handle));
    EXPECT_EQ(style(window) & (WS_POPUP | kWindowedStyle | WS_THICKFRAME), static_cast<LONG>(WS_POPUP));
    EXPECT_EQ(extended_style(window) & ~WS_EX_TOPMOST, WS_EX_APPWINDOW);
    EXPECT_EQ(frame_of(window), std::vector<long>({0, 0, static_cast<long>(desktop.dmPelsWidth),
                                                   static_cast<long>(desktop.dmPelsHeight)}));
    int width = 0, height = 0;
    platform::drawable_size(window, width, height);
    EXPECT_EQ(std::vector<DWORD>({static_cast<DWORD>(width), static_cast<DWORD>(height)}),
              std::vector<DWORD>({desktop.dmPelsWidth, desktop.dmPelsHeight}));
    EXPECT_FALSE(cursor_shown());
    const auto swap_interval = reinterpret_cast<PFNWGLGETSWAPINTERVALEXTPROC>(
        reinterpret_cast<void*>(wglGetProcAddress("wglGetSwapIntervalEXT")));
    ASSERT_NE(swap_interval, nullptr);
    EXPECT_EQ(swap_interval(), 1);
    // Xvfb has no 320x180 mode: the desktop stays as it was.
    EXPECT_EQ(current_mode().dmPelsWidth, desktop.dmPelsWidth);

    platform::set_window_mode(window, platform::WindowMode::windowed);
    EXPECT_TRUE(cursor_shown());
    EXPECT_EQ(style(window) & (kWindowedStyle | WS_POPUP), kWindowedStyle);
    platform::set_window_mode(window, platform::WindowMode::hidden);
    EXPECT_FALSE(IsWindowVisible(handle));
    platform::close_window(window);
    EXPECT_TRUE(cursor_shown());
}

TEST(Win32Window, FullscreenAtTheDisplaysOwnSizeChangesItAndClosingRestoresIt) {
    const DEVMODEA desktop = current_mode();
    platform::WindowRequest request;
    request.width = static_cast<int>(desktop.dmPelsWidth);
    request.height = static_cast<int>(desktop.dmPelsHeight);
    request.colour_bits = 32;
    platform::OpenFailure failure = platform::OpenFailure::none;
    std::string why;
    platform::Window* window = platform::open_window(request, failure, why);
    ASSERT_NE(window, nullptr) << why;
    platform::set_window_mode(window, platform::WindowMode::fullscreen);
    const DEVMODEA fullscreen = current_mode();
    EXPECT_EQ(fullscreen.dmPelsWidth, desktop.dmPelsWidth);
    EXPECT_EQ(fullscreen.dmBitsPerPel, 32u);
    int width = 0, height = 0;
    platform::drawable_size(window, width, height);
    EXPECT_EQ(width, request.width);
    EXPECT_EQ(height, request.height);
    platform::close_window(window);
    EXPECT_EQ(current_mode().dmPelsWidth, desktop.dmPelsWidth);
    EXPECT_EQ(current_mode().dmBitsPerPel, desktop.dmBitsPerPel);
}

// What Wine can show of switching to another program (Alt+Tab): the
// message itself, sent as the system would. Xvfb's one mode cannot show
// the desktop's mode coming back, only that it stays.
TEST(Win32Window, FullscreenMinimisesWhenAnotherProgramIsSwitchedToAndComesBack) {
    const DEVMODEA desktop = current_mode();
    platform::Window* window = open(static_cast<int>(desktop.dmPelsWidth), static_cast<int>(desktop.dmPelsHeight));
    ASSERT_NE(window, nullptr);
    const HWND handle = win32_window(window);
    platform::set_window_mode(window, platform::WindowMode::fullscreen);
    const std::vector<long> whole = frame_of(window);
    SendMessageA(handle, WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_TRUE(IsIconic(handle));
    EXPECT_EQ(current_mode().dmPelsWidth, desktop.dmPelsWidth);
    SendMessageA(handle, WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_FALSE(IsIconic(handle));
    EXPECT_TRUE(IsWindowVisible(handle));
    EXPECT_EQ(frame_of(window), whole);
    EXPECT_EQ(whole, std::vector<long>({0, 0, static_cast<long>(desktop.dmPelsWidth),
                                        static_cast<long>(desktop.dmPelsHeight)}));

    // A window stays where it is.
    platform::set_window_mode(window, platform::WindowMode::windowed);
    SendMessageA(handle, WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_FALSE(IsIconic(handle));
    platform::close_window(window);
}

// The session's screen is 1920x1080 with no task bar: a 1920x1080 client
// area and its title bar do not fit, a 640x360 one does.
TEST(Win32Window, AWindowLargerThanTheWorkAreaGoesToItsTopLeftAtItsSize) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT area = monitor.rcWork;
    platform::Window* window = open(1920, 1080);
    ASSERT_NE(window, nullptr);
    platform::set_window_mode(window, platform::WindowMode::windowed);
    int area_width = 0, area_height = 0;
    EXPECT_FALSE(platform::window_fits_work_area(window, area_width, area_height));
    EXPECT_EQ(std::vector<long>({area_width, area_height}),
              std::vector<long>({area.right - area.left, area.bottom - area.top}));
    const std::vector<long> frame = frame_of(window);
    EXPECT_EQ(std::vector<long>({frame[0], frame[1]}), std::vector<long>({area.left, area.top}));
    RECT client{};
    GetClientRect(win32_window(window), &client);
    EXPECT_EQ(std::vector<long>({client.right, client.bottom}), std::vector<long>({1920, 1080}));
    platform::close_window(window);

    window = open(640, 360);
    ASSERT_NE(window, nullptr);
    platform::set_window_mode(window, platform::WindowMode::windowed);
    EXPECT_TRUE(platform::window_fits_work_area(window, area_width, area_height));
    platform::close_window(window);
}

TEST(Win32Input, MessagesBecomeEventsWithVirtualKeyCodes) {
    platform::InputEvent event;
    auto translate = [&](UINT message, WPARAM wparam, LPARAM lparam) {
        MSG queued{};
        queued.message = message;
        queued.wParam = wparam;
        queued.lParam = lparam;
        return input_event(queued, event);
    };
    ASSERT_TRUE(translate(WM_KEYDOWN, VK_F5, 1));
    EXPECT_EQ(event.kind, platform::InputKind::key_down);
    EXPECT_EQ(event.key, 0x74);
    EXPECT_FALSE(event.repeat);
    EXPECT_FALSE(event.system_key);
    ASSERT_TRUE(translate(WM_KEYDOWN, 'A', 1 | (1 << 30)));
    EXPECT_TRUE(event.repeat);
    ASSERT_TRUE(translate(WM_SYSKEYDOWN, VK_F4, 1 | (1 << 29)));
    EXPECT_TRUE(event.system_key);
    EXPECT_EQ(event.key, VK_F4);
    // Keypad 0 with Num Lock off, and the Insert key of the navigation block.
    ASSERT_TRUE(translate(WM_KEYDOWN, VK_INSERT, 1));
    EXPECT_EQ(event.key, 0x60);
    ASSERT_TRUE(translate(WM_KEYUP, VK_INSERT, 1 | (1 << 24)));
    EXPECT_EQ(event.kind, platform::InputKind::key_up);
    EXPECT_EQ(event.key, VK_INSERT);
    ASSERT_TRUE(translate(WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<DWORD>(-120) << 16), 0));
    EXPECT_EQ(event.wheel_steps, -1);
    ASSERT_TRUE(translate(WM_MOUSEWHEEL, static_cast<WPARAM>(30 << 16), 0));
    EXPECT_EQ(event.wheel_steps, 1);
    ASSERT_TRUE(translate(WM_RBUTTONDOWN, 0, MAKELPARAM(-5, 7)));
    EXPECT_EQ(event.button, platform::MouseButtonId::right);
    EXPECT_EQ(event.x, -5);
    EXPECT_EQ(event.y, 7);
    EXPECT_FALSE(translate(WM_PAINT, 0, 0));
}

TEST(Win32Input, TheCloseBoxAndAQuitArriveThroughThePump) {
    platform::Window* window = open(64, 64);
    ASSERT_NE(window, nullptr);
    platform::set_window_mode(window, platform::WindowMode::windowed);
    platform::InputEvent event;
    while (platform::poll_input(event)) {
    }
    const HWND handle = win32_window(window);
    PostMessageA(handle, WM_KEYDOWN, VK_RETURN, 1);
    SendMessageA(handle, WM_CLOSE, 0, 0);
    PostQuitMessage(0);
    ASSERT_TRUE(platform::poll_input(event));
    EXPECT_EQ(event.kind, platform::InputKind::key_down);
    EXPECT_EQ(event.key, 0x0D);
    ASSERT_TRUE(platform::poll_input(event));
    EXPECT_EQ(event.kind, platform::InputKind::close);
    EXPECT_TRUE(IsWindow(handle));  // closing is the program's choice
    bool quit = false;
    while (platform::poll_input(event)) quit = quit || event.kind == platform::InputKind::quit;
    EXPECT_TRUE(quit);
    platform::close_window(window);
}

namespace {

// Input as a user's hands make it, through the system's own queue.
void send_mouse(POINT at, DWORD button) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = at.x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = at.y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
    input.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE | button;
    SendInput(1, &input, sizeof input);
}

void send_key(WORD key, DWORD flags) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = flags;
    SendInput(1, &input, sizeof input);
}

// The Ctrl key's and the buttons' events the pump hands out over the next
// half second, as "down 17" or "release 0 outside".
std::vector<std::string> pumped() {
    std::vector<std::string> events;
    platform::InputEvent event;
    for (int round = 0; round < 20; ++round, Sleep(25))
        while (platform::poll_input(event)) {
            if ((event.kind == platform::InputKind::key_down || event.kind == platform::InputKind::key_up) &&
                event.key == VK_CONTROL)
                events.push_back((event.kind == platform::InputKind::key_down ? "down " : "up ") + std::to_string(event.key));
            if (event.kind == platform::InputKind::button_down || event.kind == platform::InputKind::button_up)
                events.push_back((event.kind == platform::InputKind::button_down ? "press " : "release ") +
                                 std::to_string(static_cast<int>(event.button)) + (event.x < 0 ? " outside" : ""));
        }
    return events;
}

// Another program's window: its own thread and message loop, until closed.
struct OtherProgram {
    HWND window = nullptr;
    std::thread thread;
    OtherProgram() {
        std::promise<HWND> made;
        std::future<HWND> made_window = made.get_future();
        thread = std::thread([&made] {
            made.set_value(CreateWindowExA(0, "STATIC", "another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200,
                                           100, nullptr, nullptr, nullptr, nullptr));
            MSG message;
            while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
        });
        window = made_window.get();
    }
    ~OtherProgram() {
        PostMessageA(window, WM_QUIT, 0, 0);
        thread.join();
    }
};

}  // namespace

// A drag let go outside the window still ends in it (the window holds the
// pointer while a button is down), and a Ctrl held when another program
// takes the focus (Alt+Tab; its release then goes there) is released by
// the pump, or every later click would be a Ctrl+click.
TEST(Win32Input, ADragEndsOutsideTheWindowAndLosingTheFocusReleasesWhatIsHeld) {
    platform::Window* window = open(160, 90);
    ASSERT_NE(window, nullptr);
    platform::set_window_mode(window, platform::WindowMode::windowed);
    const HWND handle = win32_window(window);
    SetForegroundWindow(handle);
    SetFocus(handle);
    pumped();
    POINT inside{80, 45};
    ClientToScreen(handle, &inside);
    send_mouse(inside, MOUSEEVENTF_LEFTDOWN);
    EXPECT_EQ(pumped(), (std::vector<std::string>{"press 0"}));
    send_mouse(POINT{5, 5}, MOUSEEVENTF_LEFTUP);
    send_key(VK_CONTROL, 0);
    EXPECT_EQ(pumped(), (std::vector<std::string>{"release 0 outside", "down 17"}));

    const OtherProgram other;
    SetForegroundWindow(other.window);
    send_key(VK_CONTROL, KEYEVENTF_KEYUP);
    EXPECT_EQ(pumped(), (std::vector<std::string>{"up 17"}));
    platform::close_window(window);
}

// This test carries velmora.exe's manifest, so it is per-monitor DPI aware
// as the program is: a windowed demo's client area and its GL drawable are
// its size in pixels at any DPI, also in the runs at 144 and 192 DPI (which
// name theirs in VELMORA_EXPECT_DPI), where an unaware program is scaled.
TEST(Win32Dpi, TheWindowedClientAreaIsTheRequestedSizeInPixels) {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    if (const char* expected = std::getenv("VELMORA_EXPECT_DPI")) {
        EXPECT_EQ(dpi, std::atoi(expected));
    }
    platform::Window* window = open(640, 360);
    ASSERT_NE(window, nullptr);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);  // the drawable's size when the context was first made current
    EXPECT_EQ(std::vector<int>({viewport[2], viewport[3]}), std::vector<int>({640, 360}));
    platform::set_window_mode(window, platform::WindowMode::windowed);
    RECT client{};
    GetClientRect(win32_window(window), &client);
    EXPECT_EQ(std::vector<long>({client.right - client.left, client.bottom - client.top}),
              std::vector<long>({640, 360}));
    int width = 0, height = 0;
    platform::drawable_size(window, width, height);
    EXPECT_EQ(std::vector<int>({width, height}), std::vector<int>({640, 360}));
    platform::close_window(window);
}

TEST(Win32Console, AnExistingStandardOutputIsKept) {
    const HANDLE before = GetStdHandle(STD_OUTPUT_HANDLE);
    const DWORD type = GetFileType(before);
    ASSERT_TRUE(type == FILE_TYPE_PIPE || type == FILE_TYPE_DISK || type == FILE_TYPE_CHAR) << type;
    platform::attach_console();
    EXPECT_EQ(GetStdHandle(STD_OUTPUT_HANDLE), before);
    EXPECT_TRUE(platform::display_available());
}

// Run by the test below in a child with no standard handles at all, as a
// program started without a console would be: it must get one for its log,
// with QuickEdit off (a click would stop the log) and UTF-8 output, read
// back from the console itself.
TEST(Win32Console, WithoutStandardOutputAConsoleIsMade) {
    const char* result_file = std::getenv("VELMORA_CONSOLE_RESULT");
    if (result_file) {
        platform::attach_console();
        const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
        const bool console = output && output != INVALID_HANDLE_VALUE && GetFileType(output) == FILE_TYPE_CHAR &&
                             GetConsoleWindow() != nullptr && std::fputs("log line\n", stdout) >= 0;
        const HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, 0, nullptr);
        DWORD mode = 0;
        const bool read = input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode);
        const std::string state = std::string(console ? "console" : "none") +
                                  (!read                                   ? " no-input-mode"
                                   : (mode & ENABLE_EXTENDED_FLAGS) == 0   ? " no-extended-flags"
                                   : (mode & ENABLE_QUICK_EDIT_MODE) != 0 ? " quick-edit"
                                                                            : " no-quick-edit") +
                                  " cp" + std::to_string(GetConsoleOutputCP());
        if (std::FILE* file = std::fopen(result_file, "w")) {
            std::fputs(state.c_str(), file);
            std::fclose(file);
        }
        return;
    }
    const std::string result = "console_result.txt";
    std::remove(result.c_str());
    char program[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    std::string command = std::string("\"") + program + "\" --gtest_filter=Win32Console.WithoutStandardOutputAConsoleIsMade";
    SetEnvironmentVariableA("VELMORA_CONSOLE_RESULT", result.c_str());
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;  // all three null
    PROCESS_INFORMATION child{};
    const BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                                        nullptr, &startup, &child);
    SetEnvironmentVariableA("VELMORA_CONSOLE_RESULT", nullptr);
    ASSERT_TRUE(started) << GetLastError();
    const DWORD waited = WaitForSingleObject(child.hProcess, 20000);
    if (waited != WAIT_OBJECT_0) TerminateProcess(child.hProcess, 1);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    ASSERT_EQ(waited, WAIT_OBJECT_0);
    std::FILE* file = std::fopen(result.c_str(), "r");
    ASSERT_NE(file, nullptr);
    char text[64] = {};
    std::fgets(text, sizeof text, file);
    std::fclose(file);
    EXPECT_STREQ(text, "console no-quick-edit cp65001");
}
