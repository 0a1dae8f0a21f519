/*
 * Runs child processes for tests and collects their output, exit code and peak memory. run_command
 * goes through the shell and a pipe and blocks until the command ends. spawn_process starts a
 * program directly with output sent to a file and returns at once. The caller then polls it with
 * wait_for_process and, if it does not end in time, ends and reaps it with kill_process. Exit
 * codes from both paths use one rule: the program's own code, or 128 plus the number of the signal
 * that ended it.
 */
#include "support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

ProcessResult run_command(const std::string& command) {
    ProcessResult result;
    // Appending " 2>&1" makes the shell merge standard error into the pipe, so output holds both
    // streams in the order they were written.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    // When popen fails, the result keeps exit_code -1 and empty output.
    if (!pipe) return result;
    char buffer[4096];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, read);
    const int status = pclose(pipe);
    // A child ended by a signal reports 128 + signal, so one killed by SIGKILL (9) gives 137.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::string velmora_executable() {
    const char* path = std::getenv("VELMORA_EXECUTABLE");
    // The environment variable takes precedence; otherwise the path comes from the
    // VELMORA_BINARY_ROOT compiled into the tests.
    return path ? path : std::string(VELMORA_BINARY_ROOT) + "/velmora";
}

pid_t spawn_process(const std::string& program, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment, const std::string& output_path) {
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings held by words, so words must stay unchanged until posix_spawnp
    // has copied them.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) variables.emplace_back(*entry);
    for (const std::string& extra : environment) {
        // The key keeps its '=', so an extra "DISPLAY=" replaces an inherited "DISPLAY=:0" but
        // leaves "DISPLAYS=..." alone.
        const std::string key = extra.substr(0, extra.find('=') + 1);
        std::erase_if(variables, [&](const std::string& v) { return v.rfind(key, 0) == 0; });
        // Extras are applied in order, so a later entry for the same name replaces an earlier one.
        variables.push_back(extra);
    }
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The open action runs in the child before the program starts, truncating output_path and
    // making it descriptor 1.
    posix_spawn_file_actions_addopen(&actions, 1, output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // This comes after the open so that descriptor 2 duplicates the file just opened, sending both
    // streams to output_path.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t child = -1;
    const int failed = posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns a nonzero error number on failure; the child id is used only on
    // success.
    return failed ? -1 : child;
}

int wait_for_process(pid_t child, int timeout_ms, long* peak_kb) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        int status = 0;
        struct rusage usage {};
        // WNOHANG keeps each check from blocking, so the loop can honour the deadline; a timeout
        // of 0 gives exactly one check.
        const pid_t done = wait4(child, &status, WNOHANG, &usage);
        if (done == child && peak_kb) *peak_kb = usage.ru_maxrss;
        if (done == child) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // A failing wait4, for instance on a child already reaped, also returns -1, just as a
        // timeout does.
        if (done < 0 || std::chrono::steady_clock::now() >= deadline) return -1;
        // Polls every 10 ms until the child ends or the deadline passes.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void kill_process(pid_t child) {
    if (child <= 0) return;
    kill(child, SIGKILL);
    // Waiting after SIGKILL reaps the child so no zombie is left behind.
    waitpid(child, nullptr, 0);
}
