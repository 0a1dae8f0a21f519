// Entry point: unbuffered console, command line, then the program.
#include <cstdio>

#include "app/command_line.h"
#include "app/run.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    // Started from the desktop, the program has nowhere to write its log yet.
    platform::attach_console();
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // Ctrl-C and SIGTERM end the frame loop, so a recording is finished, not cut.
    platform::install_termination_handlers();
    const CommandLineResult parsed = parse_command_line(argc, argv);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "velmora: %s\n%s", parsed.error.c_str(), parsed.show_usage ? usage_text().c_str() : "");
        return 2;
    }
    return run_program(parsed.options);
}
