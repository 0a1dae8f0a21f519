// Entry point: unbuffered console, command line, then the program.
#include <cstdio>

#include "app/command_line.h"
#include "app/run.h"

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const CommandLineResult parsed = parse_command_line(argc, argv);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "velmora: %s\n%s", parsed.error.c_str(), usage_text().c_str());
        return 2;
    }
    return run_program(parsed.options);
}
