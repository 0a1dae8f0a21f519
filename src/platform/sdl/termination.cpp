// SIGINT and SIGTERM as a request to finish: the first one only sets a flag
// that the frame loop reads, so the demo can close the encoder pipe and wait
// for the video file before it exits; a second one of the same kind ends the
// process as usual. Also ignores SIGPIPE, so a dead encoder cannot kill us.
//
// With SDL: SDL_Init installs its own SIGINT/SIGTERM handlers (turning them
// into SDL_QUIT) only where the handler is still the default, and at SDL_Quit
// removes only its own. Installing these before SDL_Init therefore keeps
// them, and installing after SDL_Init replaces SDL's; either way the loop
// must poll termination_requested(), as SDL_QUIT will no longer come from a
// signal. (SDL_HINT_NO_SIGNAL_HANDLERS "1" is not needed.)
#include "platform/platform.h"

#include <signal.h>

#include <csignal>

namespace {

volatile std::sig_atomic_t termination_flag = 0;  // the signal's number

void on_termination_signal(int signal_number) { termination_flag = signal_number; }

}  // namespace

namespace platform {

void install_termination_handlers() {
    struct sigaction action {};
    action.sa_handler = on_termination_signal;
    sigemptyset(&action.sa_mask);
    // Blocking calls resume after the flag is set; the handler falls back to
    // the default after one delivery, so a second Ctrl-C still ends a stuck run.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

bool termination_requested() { return termination_flag != 0; }

int termination_signal() { return termination_flag; }

}  // namespace platform
