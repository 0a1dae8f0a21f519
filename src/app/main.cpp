// Entry point: unbuffered console, command line, then the program.
#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/run.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    // Started from the desktop, the program has nowhere to write its log yet.
    platform::attach_console();
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // Ctrl-C and SIGTERM end the frame loop, so a recording is finished, not cut.
    platform::install_termination_handlers();
    // UTF-8 arguments: a path in them may hold any letter (Windows' argv has only its code page's).
    const std::vector<std::string> arguments = platform::command_line_arguments(argc, argv);
    std::vector<const char*> words;
    for (const std::string& argument : arguments) words.push_back(argument.c_str());
    const CommandLineResult parsed = parse_command_line(static_cast<int>(words.size()), words.data());
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "velmora: %s\n%s", parsed.error.c_str(), parsed.show_usage ? usage_text().c_str() : "");
        return 2;
    }
    return run_program(parsed.options);
}
