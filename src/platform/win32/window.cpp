// Windows, WGL contexts, display modes, message boxes and the console
// through Win32. A window is made as a temporary window with a basic
// pixel format whose context reaches wglChoosePixelFormatARB and
// wglCreateContextAttribsARB, then the real window with the chosen format
// and a core context. Needs user32, gdi32 and opengl32.
#include "platform/win32/window.h"
#include "platform/win32/console.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/wglext.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

struct platform::Window {
    HINSTANCE instance = nullptr;
    HWND window = nullptr;
    HDC device_context = nullptr;  // kept for the window's lifetime (the class is CS_OWNDC)
    HGLRC context = nullptr;
    int width = 0, height = 0;
    int colour_bits = 32;
    bool mode_set = false;  // set_window_mode ran once; mode is what it last applied
    platform::WindowMode mode = platform::WindowMode::hidden;
    bool mode_changed = false;  // fullscreen changed the display's mode
    bool applying = false;      // set_window_mode is at work: its own activation messages are not a switch
    bool fits = true;           // windowed: its frame fits the work area
    int area_width = 0, area_height = 0;
};

namespace {

int class_users = 0;  // open windows of the class: the last one to close unregisters it

// The system's reason for the last failed call, with the call's name.
std::string failed(const char* call) { return std::string(call) + " failed (error " + std::to_string(GetLastError()) + ")"; }

bool register_window_class(HINSTANCE instance) {
    if (class_users++ > 0) return true;
    WNDCLASSEXA window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_VREDRAW | CS_HREDRAW | CS_OWNDC;
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    // Each at the size the system draws it (Alt+Tab, the title bar), picked
    // from the icon's images; null when the program carries no icon 101:
    // the system's icon is shown.
    window_class.hIcon = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(kWindowIconId), IMAGE_ICON,
                                                        GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    window_class.hIconSm = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(kWindowIconId), IMAGE_ICON,
                                                          GetSystemMetrics(SM_CXSMICON),
                                                          GetSystemMetrics(SM_CYSMICON), 0));
    window_class.lpszClassName = kWindowClassName;
    if (RegisterClassExA(&window_class)) return true;
    class_users = 0;
    return false;
}

void unregister_window_class(HINSTANCE instance) {
    if (class_users > 0 && --class_users == 0) UnregisterClassA(kWindowClassName, instance);
}

HWND create_window(HINSTANCE instance, const char* title, int width, int height) {
    return CreateWindowExA(WS_EX_APPWINDOW, kWindowClassName, title, WS_POPUP, 0, 0, width, height, nullptr,
                           nullptr, instance, nullptr);
}

// The descriptor both pixel formats are set with: it only names the kind
// of drawable, wglChoosePixelFormatARB picks the real one.
PIXELFORMATDESCRIPTOR basic_pixel_format() {
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    return format;
}

template <typename Function>
Function wgl_function(const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(wglGetProcAddress(name)));
}

struct ContextFunctions {
    PFNWGLCHOOSEPIXELFORMATARBPROC choose_pixel_format = nullptr;
    PFNWGLCREATECONTEXTATTRIBSARBPROC create_context = nullptr;
};

// The WGL extension functions, reached through a temporary window and context.
bool fetch_context_functions(HINSTANCE instance, int width, int height, ContextFunctions& functions,
                             std::string& why) {
    const HWND window = create_window(instance, "temporary", width, height);
    if (!window) {
        why = failed("CreateWindowExA (temporary window)");
        return false;
    }
    const HDC device_context = GetDC(window);
    const PIXELFORMATDESCRIPTOR format = basic_pixel_format();
    const int chosen = ChoosePixelFormat(device_context, &format);
    HGLRC context = nullptr;
    if (chosen == 0 || !SetPixelFormat(device_context, chosen, &format))
        why = failed("SetPixelFormat (temporary window)");
    else if (!(context = wglCreateContext(device_context)) || !wglMakeCurrent(device_context, context))
        why = failed("wglCreateContext (temporary window)");
    if (context && why.empty()) {
        functions.choose_pixel_format = wgl_function<PFNWGLCHOOSEPIXELFORMATARBPROC>("wglChoosePixelFormatARB");
        functions.create_context = wgl_function<PFNWGLCREATECONTEXTATTRIBSARBPROC>("wglCreateContextAttribsARB");
        if (!functions.choose_pixel_format || !functions.create_context)
            why = "the driver has no wglChoosePixelFormatARB or wglCreateContextAttribsARB";
    }
    wglMakeCurrent(nullptr, nullptr);
    if (context) wglDeleteContext(context);
    ReleaseDC(window, device_context);
    DestroyWindow(window);
    return why.empty();
}

bool choose_pixel_format(const ContextFunctions& functions, HDC device_context, const platform::WindowRequest& request,
                         std::string& why) {
    const int attributes[] = {WGL_DRAW_TO_WINDOW_ARB, 1,
                              WGL_SUPPORT_OPENGL_ARB, 1,
                              WGL_DOUBLE_BUFFER_ARB, 1,
                              WGL_ACCELERATION_ARB, WGL_FULL_ACCELERATION_ARB,
                              WGL_PIXEL_TYPE_ARB, WGL_TYPE_RGBA_ARB,
                              WGL_COLOR_BITS_ARB, request.colour_bits,
                              WGL_DEPTH_BITS_ARB, request.depth_bits,
                              0};
    int format = 0;
    UINT count = 0;
    if (!functions.choose_pixel_format(device_context, attributes, nullptr, 1, &format, &count) || count == 0) {
        why = "no pixel format with " + std::to_string(request.colour_bits) + " colour and " +
              std::to_string(request.depth_bits) + " depth bits";
        return false;
    }
    const PIXELFORMATDESCRIPTOR basic = basic_pixel_format();
    if (SetPixelFormat(device_context, format, &basic)) return true;
    why = failed("SetPixelFormat");
    return false;
}

HGLRC create_context(const ContextFunctions& functions, HDC device_context, const platform::WindowRequest& request,
                     std::string& why) {
    const int attributes[] = {WGL_CONTEXT_MAJOR_VERSION_ARB, request.gl_major,
                              WGL_CONTEXT_MINOR_VERSION_ARB, request.gl_minor,
                              WGL_CONTEXT_PROFILE_MASK_ARB, WGL_CONTEXT_CORE_PROFILE_BIT_ARB,
                              0};
    const HGLRC context = functions.create_context(device_context, nullptr, attributes);
    if (!context) {
        why = "the driver gives no OpenGL " + std::to_string(request.gl_major) + "." +
              std::to_string(request.gl_minor) + " core context";
        return nullptr;
    }
    if (wglMakeCurrent(device_context, context)) return context;
    why = failed("wglMakeCurrent");
    wglDeleteContext(context);
    return nullptr;
}

// Shows or hides the cursor whatever the display counter held before, so
// toggling modes in any order leaves it as the mode wants.
void show_cursor(bool shown) {
    if (shown) {
        while (ShowCursor(TRUE) < 0) {
        }
    } else {
        while (ShowCursor(FALSE) >= 0) {
        }
    }
}

void restore_desktop_mode(platform::Window& window) {
    ChangeDisplaySettingsA(nullptr, 0);
    window.mode_changed = false;
}

// The primary monitor's whole rectangle (work false) or its work area.
RECT monitor_rect(bool work) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoA(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
    return work ? info.rcWork : info.rcMonitor;
}

// Sets the display to the window's size and depth when it has such a mode,
// then covers the monitor as it is now: the new mode, or the desktop's.
void set_fullscreen_mode(platform::Window& window) {
    DEVMODEA display{};
    display.dmSize = sizeof display;
    display.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    display.dmBitsPerPel = static_cast<DWORD>(window.colour_bits);
    display.dmPelsWidth = static_cast<DWORD>(window.width);
    display.dmPelsHeight = static_cast<DWORD>(window.height);
    window.mode_changed = ChangeDisplaySettingsA(&display, CDS_TEST) == DISP_CHANGE_SUCCESSFUL &&
                          ChangeDisplaySettingsA(&display, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
    const RECT monitor = monitor_rect(false);
    SetWindowPos(window.window, HWND_TOP, monitor.left, monitor.top, monitor.right - monitor.left,
                 monitor.bottom - monitor.top, SWP_FRAMECHANGED);
}

void enter_fullscreen(platform::Window& window) {
    show_cursor(false);
    if (const auto swap_interval = wgl_function<PFNWGLSWAPINTERVALEXTPROC>("wglSwapIntervalEXT")) swap_interval(1);
    SetWindowLongA(window.window, GWL_EXSTYLE, WS_EX_APPWINDOW);
    SetWindowLongA(window.window, GWL_STYLE, static_cast<LONG>(WS_POPUP));
    set_fullscreen_mode(window);
}

constexpr DWORD kWindowedStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;  // no sizing border, no maximise box
constexpr DWORD kWindowedExtendedStyle = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;

void enter_windowed(platform::Window& window, bool changed) {
    show_cursor(true);
    if (changed) restore_desktop_mode(window);
    // The client area of width x height centred on the primary screen.
    const int screen_width = GetSystemMetrics(SM_CXSCREEN), screen_height = GetSystemMetrics(SM_CYSCREEN);
    RECT rect{(screen_width - window.width) / 2, (screen_height - window.height) / 2,
              (screen_width + window.width) / 2, (screen_height + window.height) / 2};
    AdjustWindowRectEx(&rect, kWindowedStyle, FALSE, kWindowedExtendedStyle);
    // Too big for the work area: its top left, so the title bar stays in reach.
    const RECT area = monitor_rect(true);
    window.area_width = area.right - area.left;
    window.area_height = area.bottom - area.top;
    window.fits = rect.right - rect.left <= window.area_width && rect.bottom - rect.top <= window.area_height;
    if (!window.fits) OffsetRect(&rect, area.left - rect.left, area.top - rect.top);
    SetWindowLongA(window.window, GWL_EXSTYLE, static_cast<LONG>(kWindowedExtendedStyle));
    SetWindowLongA(window.window, GWL_STYLE, static_cast<LONG>(kWindowedStyle));
    SetWindowPos(window.window, HWND_TOP, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_FRAMECHANGED);
}

// ARB_bindless_texture's functions. Mesa's own lookup (the Linux build)
// answers every name, with an entry that does nothing for what the driver
// lacks; the engine then draws through bound texture units and never calls
// them. Through WGL the same driver answers null, so those names get such
// an entry here, only while the context does not list the extension.
constexpr const char* kBindlessNames[] = {
    "glGetTextureHandleARB", "glGetTextureSamplerHandleARB", "glMakeTextureHandleResidentARB",
    "glMakeTextureHandleNonResidentARB", "glGetImageHandleARB", "glMakeImageHandleResidentARB",
    "glMakeImageHandleNonResidentARB", "glUniformHandleui64ARB", "glUniformHandleui64vARB",
    "glProgramUniformHandleui64ARB", "glProgramUniformHandleui64vARB", "glIsTextureHandleResidentARB",
    "glIsImageHandleResidentARB", "glVertexAttribL1ui64ARB", "glVertexAttribL1ui64vARB",
    "glGetVertexAttribLui64vARB"};

// Returns 0 (no handle, not resident) and does nothing else.
std::uint64_t APIENTRY absent_bindless_function() { return 0; }

bool context_lists(const char* extension) {
    using GetStringi = const GLubyte*(APIENTRY*)(GLenum, GLuint);
    const auto get_string = reinterpret_cast<GetStringi>(reinterpret_cast<void*>(wglGetProcAddress("glGetStringi")));
    if (!get_string) return false;
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const auto* name = reinterpret_cast<const char*>(get_string(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (name && std::strcmp(name, extension) == 0) return true;
    }
    return false;
}

void* absent_bindless_entry(const char* name) {
    for (const char* bindless : kBindlessNames) {
        if (std::strcmp(name, bindless) != 0) continue;
        if (context_lists("GL_ARB_bindless_texture")) return nullptr;
        return reinterpret_cast<void*>(absent_bindless_function);
    }
    return nullptr;
}

std::wstring wide_text(const std::string& text) {
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

bool standard_output_kept(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    const DWORD type = GetFileType(handle);
    return type == FILE_TYPE_CHAR || type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

}  // namespace

HWND win32_window(platform::Window* window) { return window ? window->window : nullptr; }

void allow_window_size(HWND handle, MINMAXINFO& limits) {
    const auto* window = reinterpret_cast<platform::Window*>(GetWindowLongPtrA(handle, GWLP_USERDATA));
    if (!window) return;
    RECT frame{0, 0, window->width, window->height};
    AdjustWindowRectEx(&frame, kWindowedStyle, FALSE, kWindowedExtendedStyle);
    limits.ptMaxTrackSize.x = std::max(limits.ptMaxTrackSize.x, frame.right - frame.left);
    limits.ptMaxTrackSize.y = std::max(limits.ptMaxTrackSize.y, frame.bottom - frame.top);
}

void switch_application(HWND handle, bool active) {
    auto* window = reinterpret_cast<platform::Window*>(GetWindowLongPtrA(handle, GWLP_USERDATA));
    if (!window || window->applying || window->mode != platform::WindowMode::fullscreen) return;
    window->applying = true;
    if (active) {
        ShowWindow(handle, SW_RESTORE);
        set_fullscreen_mode(*window);
    } else {
        // The other program gets the desktop as its user set it.
        if (window->mode_changed) restore_desktop_mode(*window);
        ShowWindow(handle, SW_MINIMIZE);
    }
    window->applying = false;
}

namespace platform {

Window* open_window(const WindowRequest& request, OpenFailure& failure, std::string& why) {
    failure = OpenFailure::none;
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!register_window_class(instance)) {
        failure = OpenFailure::video_system;
        why = failed("RegisterClassExA");
        return nullptr;
    }
    auto* window = new Window;
    window->instance = instance;
    window->width = request.width;
    window->height = request.height;
    window->colour_bits = request.colour_bits;

    ContextFunctions functions;
    if (!fetch_context_functions(instance, request.width, request.height, functions, why)) {
        failure = OpenFailure::context;
    } else if (!(window->window = create_window(instance, request.title.c_str(), request.width, request.height))) {
        failure = OpenFailure::window;
        why = failed("CreateWindowExA");
    } else {
        window->device_context = GetDC(window->window);
        SetWindowLongPtrA(window->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
        if (!choose_pixel_format(functions, window->device_context, request, why) ||
            !(window->context = create_context(functions, window->device_context, request, why)))
            failure = OpenFailure::context;
    }
    if (failure != OpenFailure::none) {
        close_window(window);
        return nullptr;
    }
    return window;
}

void leave_window_to_exit(Window* window) {
    if (!window) return;
    show_cursor(true);
    if (window->window) SetWindowLongPtrA(window->window, GWLP_USERDATA, 0);
    if (window->mode_set && window->mode == WindowMode::fullscreen) restore_desktop_mode(*window);
    if (window->window) ShowWindow(window->window, SW_HIDE);
}

void close_window(Window* window) {
    if (!window) return;
    leave_window_to_exit(window);
    if (window->context) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(window->context);
    }
    if (window->device_context) ReleaseDC(window->window, window->device_context);
    if (window->window) DestroyWindow(window->window);
    unregister_window_class(window->instance);
    delete window;
}

void set_window_mode(Window* window, WindowMode mode) {
    if (!window) return;
    // Leaving a mode undoes what it did; the first mode set has nothing to undo.
    const bool changed = window->mode_set && window->mode != mode;
    window->mode_set = true;
    window->mode = mode;
    window->fits = true;
    window->applying = true;
    ShowWindow(window->window, SW_HIDE);
    switch (mode) {
        case WindowMode::fullscreen: enter_fullscreen(*window); break;
        case WindowMode::windowed: enter_windowed(*window, changed); break;
        case WindowMode::hidden:
            if (changed) restore_desktop_mode(*window);
            break;
    }
    if (mode != WindowMode::hidden) {
        ShowWindow(window->window, SW_SHOW);
        SetForegroundWindow(window->window);
    }
    window->applying = false;
}

bool window_fits_work_area(Window* window, int& area_width, int& area_height) {
    if (!window) return true;
    area_width = window->area_width;
    area_height = window->area_height;
    return window->fits;
}

void drawable_size(Window* window, int& width, int& height) {
    width = height = 0;
    RECT client{};
    if (!window || !GetClientRect(window->window, &client)) return;
    width = client.right - client.left;
    height = client.bottom - client.top;
}

void swap_buffers(Window* window) {
    if (window) SwapBuffers(window->device_context);
}

void make_current(Window* window) {
    if (window)
        wglMakeCurrent(window->device_context, window->context);
    else
        wglMakeCurrent(nullptr, nullptr);
}

bool gl_context_current() { return wglGetCurrentContext() != nullptr; }

void* gl_proc_address(const char* name) {
    void* address = reinterpret_cast<void*>(wglGetProcAddress(name));
    // Some drivers answer 1, 2, 3 or -1 for a name they do not know.
    const auto value = reinterpret_cast<std::intptr_t>(address);
    if (value >= -1 && value <= 3) address = nullptr;
    // wglGetProcAddress knows only what came after OpenGL 1.1.
    if (!address) {
        if (const HMODULE library = GetModuleHandleA("opengl32.dll"))
            address = reinterpret_cast<void*>(GetProcAddress(library, name));
    }
    return address ? address : absent_bindless_entry(name);
}

bool display_available() {
    // A service or a locked-down session runs on a window station nobody sees.
    USEROBJECTFLAGS flags{};
    const HWINSTA station = GetProcessWindowStation();
    if (station && GetUserObjectInformationA(station, UOI_FLAGS, &flags, sizeof flags, nullptr) &&
        (flags.dwFlags & WSF_VISIBLE) == 0)
        return false;
    return GetDesktopWindow() != nullptr;
}

bool show_message_box(const std::string& caption, const std::string& text) {
    if (!display_available()) return false;
    return MessageBoxW(nullptr, wide_text(text).c_str(), wide_text(caption).c_str(), MB_OK | MB_ICONERROR) != 0;
}

void attach_console() {
    // AllocConsole points every missing standard handle at the new console.
    const bool output = standard_output_kept(STD_OUTPUT_HANDLE);
    const bool error = standard_output_kept(STD_ERROR_HANDLE);
    const bool input = standard_output_kept(STD_INPUT_HANDLE);
    if (!output && AllocConsole()) {
        // The C run-time's streams on the new console, unbuffered like the rest of the log.
        if (std::freopen("CONOUT$", "w", stdout)) std::setvbuf(stdout, nullptr, _IONBF, 0);
        if (!error && std::freopen("CONOUT$", "w", stderr)) std::setvbuf(stderr, nullptr, _IONBF, 0);
        if (!input && std::freopen("CONIN$", "r", stdin)) std::setvbuf(stdin, nullptr, _IONBF, 0);
    }
    prepare_console();
}

// Windows has no offscreen video driver: offline renders draw into the hidden window.
void prefer_offscreen_video() {}

}  // namespace platform
