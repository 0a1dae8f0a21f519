// One external encoder process fed raw frames through a pipe on its standard
// input. It is started without a shell, in a process group of its own (a
// Ctrl-C in the terminal reaches the demo, not the encoder), with its output
// going to a log file, never to an unread pipe. Closing waits for it, so the
// video file is complete once close() returns. Not copied or moved.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

class EncoderProcess {
public:
    // Starts arguments[0] (searched on PATH when it has no '/') with the rest
    // as its arguments and ignores SIGPIPE process-wide. A program that
    // cannot be started logs one line and leaves running() false.
    EncoderProcess(const std::vector<std::string>& arguments, std::string log_file);
    // Closes the pipe and waits for the process.
    ~EncoderProcess();
    EncoderProcess(const EncoderProcess&) = delete;
    EncoderProcess& operator=(const EncoderProcess&) = delete;

    // True while the process was started, not closed, and still reads.
    bool running() const { return pipe_ >= 0 && !broken_; }
    // The process id (also its process group id); -1 when not started or closed.
    pid_t pid() const { return pid_; }
    // The file its standard output and error go to.
    const std::string& log_file() const { return log_file_; }
    // The last argument, which names the output file.
    const std::string& output_file() const { return output_file_; }

    // Writes all size bytes, retrying interrupted and partial writes. False
    // when the encoder no longer reads; that is logged once per process.
    bool write(const void* data, std::size_t size);
    // Closes the pipe, waits for the process and returns its exit code
    // (128 + signal number when a signal ended it; -1 when it never ran).
    // A non-zero code is logged once. Calling it again returns the same code.
    int close();

private:
    std::string log_file_;
    std::string output_file_;
    pid_t pid_ = -1;
    int pipe_ = -1;
    bool broken_ = false;
    int exit_code_ = -1;
};
