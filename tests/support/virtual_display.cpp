/*
 * Starts an Xvfb child that chooses its own display number and writes it to a pipe, given through
 * -displayfd as the write end's descriptor number. The constructor reads that number within a 15 s
 * bound and accepts it only if it is all digits. It then stores ":N" as the display name. When no
 * usable number arrives, stop() ends the child and error() names the log to read. stop() also runs
 * from the destructor.
 */
#include "support/virtual_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "support/process.h"

namespace {

constexpr int kStartTimeoutMs = 15000;

// Reads what Xvfb writes to its -displayfd pipe (the display number and a
// line break) until the line ends, the pipe closes or the time is up.
std::string read_display_number(int fd) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    // Stops at the first line break, end of file, a read error or the deadline. Each poll waits
    // only for the time left, so the total wait stays under 15 s.
    while (text.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[32];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    // Returns the text before the line break, or everything read if none came, so "99\n" gives
    // "99".
    return text.substr(0, text.find('\n'));
}

}  // namespace

VirtualDisplay::VirtualDisplay(int width, int height, const std::string& log_path, bool resets) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) {
        error_ = "couldn't make a pipe for Xvfb";
        return;
    }
    // The read end is close-on-exec so Xvfb does not inherit it; the write end must be inherited
    // because its number is on the command line.
    fcntl(pipe_fds[0], F_SETFD, FD_CLOEXEC);
    std::vector<std::string> words{"Xvfb", "-displayfd", std::to_string(pipe_fds[1]), "-screen", "0",
                                   std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp"};
    if (!resets) words.push_back("-noreset");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t child = -1;
    const int failed = posix_spawnp(&child, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end, so when Xvfb exits the read sees end of file at once
    // instead of waiting out the timeout.
    close(pipe_fds[1]);
    if (failed) {
        close(pipe_fds[0]);
        error_ = "couldn't start Xvfb (is the xvfb package installed?)";
        return;
    }
    server_ = child;
    const std::string number = read_display_number(pipe_fds[0]);
    close(pipe_fds[0]);
    // Partial or garbled output such as "9x" fails here as well as no output at all.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        stop();
        error_ = "Xvfb did not report a display within " + std::to_string(kStartTimeoutMs / 1000) + " s; see " +
                 log_path;
        return;
    }
    name_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() { stop(); }

void VirtualDisplay::stop() {
    // Does nothing when start-up failed or the server was already stopped.
    if (server_ <= 0) return;
    kill(server_, SIGTERM);
    if (wait_for_process(server_, 5000) < 0) kill_process(server_);
    server_ = -1;
}
