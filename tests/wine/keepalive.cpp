// Holds the Wine session's desktop open while the tests run: with no window
// left, Wine's desktop process exits after a few idle seconds, and the next
// program that uses COM or windows waits about 10 s for its services to come
// back, and as long again at its exit. A hidden 1x1 window is enough.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

int main() {
    HWND window = CreateWindowExA(0, "STATIC", "velmora wine session", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    if (!window) return 1;
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    return 0;
}
