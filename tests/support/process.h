// Running the velmora executable from a test and collecting what it printed.
#pragma once

#include <string>

struct ProcessResult {
    int exit_code = -1;
    std::string output;  // standard output and standard error together
};

// Runs a shell command line; the exit code is the program's own.
ProcessResult run_command(const std::string& command);

// The path of build/velmora, as CTest passes it.
std::string velmora_executable();
