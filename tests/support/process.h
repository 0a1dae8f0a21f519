// Running the velmora executable from a test and collecting what it printed.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct ProcessResult {
    int exit_code = -1;
    std::string output;  // standard output and standard error together
};

// Runs a shell command line; the exit code is the program's own.
ProcessResult run_command(const std::string& command);

// The path of build/velmora, as CTest passes it.
std::string velmora_executable();

// Starts program (looked up in PATH) with arguments and extra "NAME=value"
// environment entries, standard output and error going to output_path.
// Returns the child's id, or -1 when it could not be started.
pid_t spawn_process(const std::string& program, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment, const std::string& output_path);

// Waits up to timeout_ms for the child to end. Returns its exit code (128 +
// signal when a signal ended it), or -1 when it is still running; the
// child's peak resident memory in kilobytes goes to peak_kb when given.
int wait_for_process(pid_t child, int timeout_ms, long* peak_kb = nullptr);

// Ends a child that did not end by itself: SIGKILL, then reaps it.
void kill_process(pid_t child);
