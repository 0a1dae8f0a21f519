#include "support/process.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

ProcessResult run_command(const std::string& command) {
    ProcessResult result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, read);
    const int status = pclose(pipe);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::string velmora_executable() {
    const char* path = std::getenv("VELMORA_EXECUTABLE");
    return path ? path : std::string(VELMORA_BINARY_ROOT) + "/velmora";
}
