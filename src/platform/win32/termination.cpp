// Ctrl-C, Ctrl-Break and console close, log-off and shut-down as a request
// to finish, through SetConsoleCtrlHandler: the first one of a kind only
// sets the flag the frame loop reads (2 for Ctrl-C and Ctrl-Break, 15 for
// the others, the numbers of SIGINT and SIGTERM), so the demo can close the
// encoder's pipe and wait for the video file before it exits; a second one
// of the same kind goes on to the system's handler, which ends the process.
// Broken pipes need nothing here: on Windows they fail the write only.
#include <atomic>

#include "platform/platform.h"
#include "platform/win32/termination_event.h"

namespace {

constexpr int kInterrupt = 2;   // SIGINT
constexpr int kTerminate = 15;  // SIGTERM

std::atomic<int> termination_flag{0};  // the signal's number
std::atomic<bool> interrupt_armed{false}, terminate_armed{false};

BOOL WINAPI on_console_event(DWORD event) {
    const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    std::atomic<bool>& armed = interrupt ? interrupt_armed : terminate_armed;
    if (!armed.exchange(false)) return FALSE;  // the second one: the system ends the process
    termination_flag = interrupt ? kInterrupt : kTerminate;
    ::SetEvent(win32_termination::request_event());
    if (!interrupt) {
        // The system ends the process as soon as this returns; the main
        // thread exits by itself once the recording is finished (the
        // system allows it a few seconds).
        ::Sleep(INFINITE);
    }
    return TRUE;
}

}  // namespace

namespace win32_termination {

HANDLE request_event() {
    static const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

}  // namespace win32_termination

namespace platform {

void install_termination_handlers() {
    win32_termination::request_event();
    interrupt_armed = true;
    terminate_armed = true;
    // A process started in a new process group ignores Ctrl-C until asked.
    ::SetConsoleCtrlHandler(nullptr, FALSE);
    // Once is enough: adding it again would only call it twice.
    static const bool installed = ::SetConsoleCtrlHandler(on_console_event, TRUE) != 0;
    (void)installed;
}

bool termination_requested() { return termination_flag != 0; }

int termination_signal() { return termination_flag; }

}  // namespace platform
