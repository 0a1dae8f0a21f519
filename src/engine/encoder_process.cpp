// Starting, feeding and waiting for the encoder process with posix_spawn.
// The write end of the pipe is close-on-exec, so no other child inherits it
// and the encoder sees end of input exactly when we close it.
#include "engine/encoder_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "engine/log.h"

extern char** environ;

namespace {

constexpr LogSite kCapture{"capture", 0};

std::string error_text(int error) { return std::strerror(error); }

// The log file, or /dev/null when it cannot be written (said once).
int open_log_file(const std::string& path) {
    if (!path.empty()) {
        const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (file >= 0) return file;
        log_error(kCapture, "Cannot write the encoder log '" + path + "': " + error_text(errno) +
                                ". The encoder's messages are dropped.");
    }
    return ::open("/dev/null", O_WRONLY | O_CLOEXEC);
}

// Own process group, default dispositions for the signals we catch or
// ignore (ignored ones would otherwise be inherited), nothing blocked.
void prepare_attributes(posix_spawnattr_t& attributes) {
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
}

}  // namespace

EncoderProcess::EncoderProcess(const std::vector<std::string>& arguments, std::string log_file)
    : log_file_(std::move(log_file)) {
    std::signal(SIGPIPE, SIG_IGN);
    if (arguments.empty()) {
        log_error(kCapture, "Cannot start the encoder: no program given.");
        return;
    }
    output_file_ = arguments.back();
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
        log_error(kCapture, "Cannot start the encoder '" + arguments[0] + "': " + error_text(errno) + ".");
        return;
    }
    const int log_descriptor = open_log_file(log_file_);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[0], STDIN_FILENO);
    if (log_descriptor >= 0) {
        posix_spawn_file_actions_adddup2(&actions, log_descriptor, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, log_descriptor, STDERR_FILENO);
    }
    // Descriptors other libraries left inheritable stay with us.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    prepare_attributes(attributes);

    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const int error = ::posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), environ);

    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[0]);
    if (log_descriptor >= 0) ::close(log_descriptor);
    if (error != 0) {
        ::close(pipe_ends[1]);
        pid_ = -1;
        if (!log_file_.empty()) ::unlink(log_file_.c_str());  // nothing will ever be written to it
        log_error(kCapture, "Cannot start the encoder '" + arguments[0] + "': " + error_text(error) +
                                ". Install ffmpeg or place it at 'ffmpeg/ffmpeg'.");
        return;
    }
    pipe_ = pipe_ends[1];
}

EncoderProcess::~EncoderProcess() { close(); }

bool EncoderProcess::write(const void* data, std::size_t size) {
    if (!running()) return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(pipe_, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            broken_ = true;
            log_error(kCapture, "The encoder stopped reading frames for '" + output_file_ + "' (" +
                                    error_text(errno) + "); its messages are in '" + log_file_ + "'.");
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

int EncoderProcess::close() {
    if (pid_ < 0) return exit_code_;
    ::close(pipe_);
    pipe_ = -1;
    int status = 0;
    pid_t waited = -1;
    do {
        waited = ::waitpid(pid_, &status, 0);
    } while (waited < 0 && errno == EINTR);
    pid_ = -1;
    if (waited < 0) {
        log_error(kCapture, "Cannot wait for the encoder of '" + output_file_ + "': " + error_text(errno) + ".");
        return exit_code_;
    }
    if (WIFEXITED(status)) {
        exit_code_ = WEXITSTATUS(status);
        if (exit_code_ != 0)
            log_error(kCapture, "The encoder of '" + output_file_ + "' exited with code " + std::to_string(exit_code_) +
                                    "; its messages are in '" + log_file_ + "'.");
    } else if (WIFSIGNALED(status)) {
        exit_code_ = 128 + WTERMSIG(status);
        log_error(kCapture, "The encoder of '" + output_file_ + "' was ended by signal " +
                                std::to_string(WTERMSIG(status)) + "; its messages are in '" + log_file_ + "'.");
    }
    return exit_code_;
}
