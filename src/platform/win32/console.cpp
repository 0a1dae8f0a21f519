// The program's console: QuickEdit, its output code page, and that it
// closes with a program started from the desktop.
#include "platform/win32/console.h"

#include <cstdlib>

#include "platform/win32/windows_api.h"

namespace {

DWORD saved_input_mode = 0;
UINT saved_output_code_page = 0;

HANDLE open_console_input() {
    // The console's own input, also when standard input is a file or a pipe.
    return CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}

void restore_console() {
    const HANDLE input = open_console_input();
    if (input != INVALID_HANDLE_VALUE) {
        SetConsoleMode(input, saved_input_mode);
        CloseHandle(input);
    }
    SetConsoleOutputCP(saved_output_code_page);
}

}  // namespace

namespace platform {

// A console program started from Explorer gets a console that closes with it.
bool errors_need_a_box() { return true; }

void prepare_console() {
    const HANDLE input = open_console_input();
    if (input == INVALID_HANDLE_VALUE) return;  // no console
    DWORD mode = 0;
    const bool read = GetConsoleMode(input, &mode);
    // ENABLE_EXTENDED_FLAGS makes the QuickEdit bit count.
    if (read) SetConsoleMode(input, (mode | ENABLE_EXTENDED_FLAGS) & ~DWORD{ENABLE_QUICK_EDIT_MODE});
    CloseHandle(input);
    const UINT code_page = GetConsoleOutputCP();
    SetConsoleOutputCP(CP_UTF8);
    if (saved_output_code_page == 0 && read) {
        saved_input_mode = mode;
        saved_output_code_page = code_page;
        std::atexit(restore_console);
    }
}

}  // namespace platform
