// Starting, feeding and waiting for the encoder process with posix_spawn.
// The write ends of the pipes are close-on-exec, so no other child inherits
// them and the encoder sees end of input exactly when we close them. Both
// are non-blocking: while a frame waits for room we keep feeding the sound,
// which the encoder may need first to move on.
#include "engine/encoder_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>

#include "base/log.h"

extern char** environ;

namespace {

constexpr LogSite kCapture{"capture", 0};

constexpr int kSoundDescriptor = 3;  // what kEncoderSoundInput reads
// Room for seconds of sound in the kernel, so even a demo that is killed
// outright has handed over the sound of every frame it wrote.
constexpr int kSoundPipeBytes = 1 << 20;

std::string error_text(int error) { return std::strerror(error); }

// The encoder reads raw sound in packets of this many samples, and while it
// starts up it waits for one whole packet before it reads on in the frames.
constexpr long kSoundPacketSamples = 1024;

// Bytes of sound owed once frames frames are written: their share, but at
// least the first packet, which the encoder reads before it goes past the
// first frame (more than one frame's sound only above ~86 frames per second).
std::size_t sound_bytes_for(const EncoderSound& sound, long frames) {
    const auto share = std::llround(static_cast<double>(frames) * sound.sample_rate / sound.frames_per_second);
    const long long samples = std::max<long long>(share, kSoundPacketSamples);
    return static_cast<std::size_t>(samples) * static_cast<std::size_t>(sound.channels) * sizeof(std::int16_t);
}

void set_non_blocking(int descriptor) { ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK); }

// Waits until the pipe takes more bytes, or a signal arrives.
void wait_for_room(int first, int second = -1) {
    pollfd descriptors[2] = {{first, POLLOUT, 0}, {second, POLLOUT, 0}};
    ::poll(descriptors, second >= 0 ? 2 : 1, -1);
}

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

EncoderProcess::EncoderProcess(const std::vector<std::string>& arguments, std::string log_file, EncoderSound sound)
    : log_file_(std::move(log_file)), sound_(std::move(sound)) {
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
    int sound_ends[2] = {-1, -1};
    if (sound_.present()) {
        if (::pipe2(sound_ends, O_CLOEXEC) != 0) {
            log_error(kCapture, "Cannot start the encoder '" + arguments[0] + "': " + error_text(errno) + ".");
            ::close(pipe_ends[0]);
            ::close(pipe_ends[1]);
            return;
        }
        ::fcntl(sound_ends[1], F_SETPIPE_SZ, kSoundPipeBytes);  // a smaller pipe only buffers less
        if (sound_ends[0] == kSoundDescriptor) {  // dup2 onto itself would keep close-on-exec
            sound_ends[0] = ::fcntl(kSoundDescriptor, F_DUPFD_CLOEXEC, kSoundDescriptor + 1);
            ::close(kSoundDescriptor);
        }
    }
    const int log_descriptor = open_log_file(log_file_);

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
    const int error = ::posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), environ);

    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[0]);
    if (sound_ends[0] >= 0) ::close(sound_ends[0]);
    if (log_descriptor >= 0) ::close(log_descriptor);
    if (error != 0) {
        ::close(pipe_ends[1]);
        if (sound_ends[1] >= 0) ::close(sound_ends[1]);
        pid_ = -1;
        if (!log_file_.empty()) ::unlink(log_file_.c_str());  // nothing will ever be written to it
        log_error(kCapture, "Cannot start the encoder '" + arguments[0] + "': " + error_text(error) +
                                ". Install ffmpeg or place it at 'ffmpeg/ffmpeg'.");
        return;
    }
    pipe_ = pipe_ends[1];
    sound_pipe_ = sound_ends[1];
    set_non_blocking(pipe_);
    if (sound_pipe_ >= 0) set_non_blocking(sound_pipe_);
}

EncoderProcess::~EncoderProcess() { close(); }

bool EncoderProcess::write(const void* data, std::size_t size) {
    if (!running()) return false;
    if (sound_pipe_ >= 0) sound_owed_ = sound_bytes_for(sound_, frames_written_ + 1);
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        if (!send_sound()) return false;
        const ssize_t written = ::write(pipe_, bytes, size);
        if (written > 0) {
            bytes += written;
            size -= static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EAGAIN) {
            wait_for_room(pipe_, sound_sent_ < sound_owed_ ? sound_pipe_ : -1);
        } else if (written < 0 && errno != EINTR) {
            fail(errno);
            return false;
        }
    }
    if (!send_sound()) return false;
    ++frames_written_;
    return true;
}

bool EncoderProcess::send_sound() {
    static const std::int16_t silence[4096] = {};
    const std::size_t recorded = sound_.samples.size() * sizeof(std::int16_t);
    while (sound_pipe_ >= 0 && sound_sent_ < sound_owed_) {
        const bool past_end = sound_sent_ >= recorded;
        const void* from = past_end ? static_cast<const void*>(silence)
                                    : reinterpret_cast<const char*>(sound_.samples.data()) + sound_sent_;
        const std::size_t count =
            std::min(sound_owed_ - sound_sent_, past_end ? sizeof silence : recorded - sound_sent_);
        const ssize_t written = ::write(sound_pipe_, from, count);
        if (written > 0) {
            sound_sent_ += static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EAGAIN) {
            return true;  // the rest goes with a later frame, or at close
        } else if (written < 0 && errno != EINTR) {
            fail(errno);
            return false;
        }
    }
    return true;
}

void EncoderProcess::fail(int error) {
    if (broken_) return;
    broken_ = true;
    log_error(kCapture, "The encoder stopped reading frames for '" + output_file_ + "' (" + error_text(error) +
                            "); its messages are in '" + log_file_ + "'.");
}

int EncoderProcess::close() {
    if (pid_ < 0) return exit_code_;
    ::close(pipe_);
    pipe_ = -1;
    // The frames end first: the encoder may not take the rest of the sound
    // before it has seen the end of the frames.
    if (sound_pipe_ >= 0) {
        while (!broken_ && sound_sent_ < sound_owed_ && send_sound())
            if (sound_sent_ < sound_owed_) wait_for_room(sound_pipe_);
        ::close(sound_pipe_);
        sound_pipe_ = -1;
    }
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
