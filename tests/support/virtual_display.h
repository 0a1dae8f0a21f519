// A private X display for tests that need a real window system: an Xvfb
// server on a display number it picks itself (-displayfd), stopped when the
// object goes. Start-up waits a bounded time, so a missing or broken Xvfb
// is an error to report, never a hang.
#pragma once

#include <sys/types.h>

#include <string>

class VirtualDisplay {
public:
    // Starts "Xvfb -screen 0 WIDTHxHEIGHTx24"; its own output goes to
    // log_path. running() is false and error() says why when it failed.
    // With resets, the server resets whenever its last client leaves, as X
    // servers do unless told -noreset.
    VirtualDisplay(int width, int height, const std::string& log_path = "xvfb.log", bool resets = false);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool running() const { return server_ > 0; }
    // ":N", for DISPLAY.
    const std::string& name() const { return name_; }
    const std::string& error() const { return error_; }

private:
    void stop();

    pid_t server_ = -1;
    std::string name_;
    std::string error_;
};
