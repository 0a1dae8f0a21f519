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

bool input_mode_saved = false;

void restore_console() {
    const HANDLE input = input_mode_saved ? open_console_input() : INVALID_HANDLE_VALUE;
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
    // The code page is given back at exit whether or not the mode could be
    // read: a console started from cmd outlives the program.
    if (saved_output_code_page == 0) {
        saved_output_code_page = GetConsoleOutputCP();
        saved_input_mode = mode;
        input_mode_saved = read;
        std::atexit(restore_console);
    }
    SetConsoleOutputCP(CP_UTF8);
}

}  // namespace platform
