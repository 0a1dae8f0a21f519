// The termination flag and its signal handlers.
#include "engine/termination.h"

#include <signal.h>

#include <csignal>

namespace {

volatile std::sig_atomic_t termination_flag = 0;  // the signal's number

void on_termination_signal(int signal_number) { termination_flag = signal_number; }

}  // namespace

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
