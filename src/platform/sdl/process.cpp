// Starting, feeding and waiting for a child process with posix_spawn.
// The write ends of the pipes are close-on-exec, so no other child inherits
// them and the reader sees end of input exactly when we close them. Both
// are non-blocking: while a frame waits for room the caller keeps feeding
// the sound, which the encoder may need first to move on.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/platform.h"

extern char** environ;

struct platform::Process {
    pid_t pid = -1;
    int frames = -1;
    int sound = -1;
};

namespace {

constexpr int kSoundDescriptor = 3;  // what encoder_sound_input() reads
// Room for seconds of sound in the kernel, so even a demo that is killed
// outright has handed over the sound of every frame it wrote.
constexpr int kSoundPipeBytes = 1 << 20;

std::string error_text(int error) { return std::strerror(error); }

void set_non_blocking(int descriptor) { ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK); }

// The log file, or /dev/null when it cannot be written.
int open_log_file(const std::string& path, std::string& error) {
    if (!path.empty()) {
        const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (file >= 0) return file;
        error = error_text(errno);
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

int& descriptor(platform::Process& process, platform::Pipe pipe) {
    return pipe == platform::Pipe::frames ? process.frames : process.sound;
}

}  // namespace

namespace platform {

Process* start_process(const std::vector<std::string>& arguments, const std::string& log_file, bool sound_pipe,
                       ProcessStart& report) {
    std::signal(SIGPIPE, SIG_IGN);
    report = {};
    if (arguments.empty()) {
        report.program_missing = true;
        report.why = "no program given";
        return nullptr;
    }
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
        report.why = error_text(errno);
        return nullptr;
    }
    int sound_ends[2] = {-1, -1};
    if (sound_pipe) {
        if (::pipe2(sound_ends, O_CLOEXEC) != 0) {
            report.why = error_text(errno);
            ::close(pipe_ends[0]);
            ::close(pipe_ends[1]);
            return nullptr;
        }
        ::fcntl(sound_ends[1], F_SETPIPE_SZ, kSoundPipeBytes);  // a smaller pipe only buffers less
        if (sound_ends[0] == kSoundDescriptor) {  // dup2 onto itself would keep close-on-exec
            sound_ends[0] = ::fcntl(kSoundDescriptor, F_DUPFD_CLOEXEC, kSoundDescriptor + 1);
            ::close(kSoundDescriptor);
        }
    }
    const int log_descriptor = open_log_file(log_file, report.log_file_error);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[0], STDIN_FILENO);
    if (log_descriptor >= 0) {
        posix_spawn_file_actions_adddup2(&actions, log_descriptor, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, log_descriptor, STDERR_FILENO);
    }
    if (sound_ends[0] >= 0) posix_spawn_file_actions_adddup2(&actions, sound_ends[0], kSoundDescriptor);
    // Descriptors other libraries left inheritable stay with us.
    posix_spawn_file_actions_addclosefrom_np(&actions, (sound_ends[0] >= 0 ? kSoundDescriptor : STDERR_FILENO) + 1);
    posix_spawnattr_t attributes;
    prepare_attributes(attributes);

    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int error = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);

    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[0]);
    if (sound_ends[0] >= 0) ::close(sound_ends[0]);
    if (log_descriptor >= 0) ::close(log_descriptor);
    if (error != 0) {
        ::close(pipe_ends[1]);
        if (sound_ends[1] >= 0) ::close(sound_ends[1]);
        if (!log_file.empty()) ::unlink(log_file.c_str());  // nothing will ever be written to it
        report.program_missing = true;
        report.why = error_text(error);
        return nullptr;
    }
    auto* process = new Process;
    process->pid = pid;
    process->frames = pipe_ends[1];
    process->sound = sound_ends[1];
    set_non_blocking(process->frames);
    if (process->sound >= 0) set_non_blocking(process->sound);
    return process;
}

const char* encoder_sound_input() { return "pipe:3"; }

long process_id(const Process* process) { return process ? static_cast<long>(process->pid) : -1; }

long write_pipe(Process* process, Pipe pipe, const void* data, std::size_t size, std::string& error) {
    if (!process || descriptor(*process, pipe) < 0) return 0;
    for (;;) {
        const ssize_t written = ::write(descriptor(*process, pipe), data, size);
        if (written >= 0) return static_cast<long>(written);
        if (errno == EAGAIN) return 0;
        if (errno != EINTR) {
            error = error_text(errno);
            return -1;
        }
    }
}

void wait_for_pipes(Process* process, bool frames, bool sound) {
    if (!process) return;
    pollfd descriptors[2] = {{frames ? process->frames : -1, POLLOUT, 0}, {sound ? process->sound : -1, POLLOUT, 0}};
    ::poll(descriptors, 2, -1);  // a negative descriptor is left out
}

void close_pipe(Process* process, Pipe pipe) {
    if (!process) return;
    int& end = descriptor(*process, pipe);
    if (end >= 0) ::close(end);
    end = -1;
}

ProcessEnd finish_process(Process* process) {
    ProcessEnd end;
    if (!process) return end;
    close_pipe(process, Pipe::frames);
    close_pipe(process, Pipe::sound);
    int status = 0;
    pid_t waited = -1;
    do {
        waited = ::waitpid(process->pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    delete process;
    if (waited < 0) {
        end.why = error_text(errno);
        return end;
    }
    end.waited = true;
    if (WIFEXITED(status)) {
        end.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        end.signal = WTERMSIG(status);
        end.exit_code = 128 + end.signal;
    }
    return end;
}

}  // namespace platform
