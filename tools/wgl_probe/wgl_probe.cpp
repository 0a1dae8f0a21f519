// Prints the GL version a Windows program gets from a WGL 4.5 core context:
// a window, a temporary context to reach wglCreateContextAttribsARB, then
// the real one. Exits 1 with a line saying which step failed.
#include <windows.h>
#include <GL/gl.h>
#include <GL/wglext.h>

#include <cstdio>

namespace {

// Reports the failed step with the Windows last-error code and returns 1, which main returns as
// the exit status.
int fail(const char* step) {
    std::printf("wgl_probe: %s failed (%lu)\n", step, GetLastError());
    return 1;
}

}  // namespace

int main() {
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA window_class{};
    // CS_OWNDC gives the window its own device context, so dc keeps the pixel format for both
    // contexts.
    window_class.style = CS_OWNDC;
    window_class.lpfnWndProc = DefWindowProcA;
    window_class.hInstance = instance;
    window_class.lpszClassName = "wgl probe";
    if (!RegisterClassA(&window_class)) return fail("RegisterClassA");
    const HWND window = CreateWindowA("wgl probe", "wgl probe", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr,
                                      instance, nullptr);
    if (!window) return fail("CreateWindowA");
    const HDC dc = GetDC(window);
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof(format);
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 32;
    format.cDepthBits = 24;
    const int chosen = ChoosePixelFormat(dc, &format);
    // A pixel format has to be set on dc before any GL context can be created for it.
    if (!chosen || !SetPixelFormat(dc, chosen, &format)) return fail("SetPixelFormat");
    const HGLRC temporary = wglCreateContext(dc);
    // wglGetProcAddress only resolves extension functions while a context is current, so this
    // legacy context exists just to look up the real creator.
    if (!temporary || !wglMakeCurrent(dc, temporary)) return fail("wglCreateContext");
    const auto create = reinterpret_cast<PFNWGLCREATECONTEXTATTRIBSARBPROC>(
        reinterpret_cast<void*>(wglGetProcAddress("wglCreateContextAttribsARB")));
    if (!create) return fail("wglGetProcAddress(wglCreateContextAttribsARB)");
    // The attribute list ends with 0 and asks for 4.5 with the core profile.
    const int attributes[] = {WGL_CONTEXT_MAJOR_VERSION_ARB, 4, WGL_CONTEXT_MINOR_VERSION_ARB, 5,
                              WGL_CONTEXT_PROFILE_MASK_ARB, WGL_CONTEXT_CORE_PROFILE_BIT_ARB, 0};
    const HGLRC context = create(dc, nullptr, attributes);
    // The temporary context is released and deleted whether or not the 4.5 context was created.
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(temporary);
    if (!context || !wglMakeCurrent(dc, context)) return fail("wglCreateContextAttribsARB 4.5 core");
    std::printf("GL_VERSION %s\n", reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    std::printf("GL_RENDERER %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    // A null result from wglGetProcAddress is reported as missing.
    std::printf("glCreateBuffers %s\n", wglGetProcAddress("glCreateBuffers") ? "found" : "missing");
    std::printf("glGetTextureHandleARB %s\n", wglGetProcAddress("glGetTextureHandleARB") ? "found" : "missing");
    // Teardown runs in reverse order of creation.
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context);
    ReleaseDC(window, dc);
    DestroyWindow(window);
    return 0;
}
