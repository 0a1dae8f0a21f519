// A private PulseAudio server for tests that need a real sound device: a
// null sink (the default and only sink, suspended after a second without
// sound, as desktops do), its socket, state and cookie in a
// fresh folder of its own, no D-Bus, no real sound card, no autospawn. It
// is stopped and its folder removed when the object goes, and it exits by
// itself a minute after its last client if the test dies first. Start-up
// waits a bounded time, so a missing pulseaudio is an error to report.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class SoundServer {
public:
    // Starts "pulseaudio" with only the null sink and a local socket; its
    // own output goes to log_path. running() is false and error() says why
    // when it failed.
    explicit SoundServer(const std::string& log_path = "pulseaudio.log");
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    bool running() const { return server_ > 0; }
    const std::string& error() const { return error_; }
    // The null sink; what it plays can be recorded from sink() + ".monitor".
    std::string sink() const { return "velmora_test_sink"; }
    // "NAME=value" entries that send a client (this process or a child) to
    // this server and nowhere else.
    std::vector<std::string> client_environment() const;
    // Sets client_environment() in this process's own environment.
    void use_in_this_process() const;

private:
    void stop();

    pid_t server_ = -1;
    std::string folder_;
    std::string error_;
};
