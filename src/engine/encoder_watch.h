// Watching a recording's encoder for failures it does not die of: an error
// in its log (with a full disk it keeps reading frames but writes nothing)
// or an output file that stops growing while frames go in; and what a
// failed recording kept, counted in the fragments on disk.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

struct EncoderWatch {
    std::string output_file, log_file;
    double fps = 60;
    std::uintmax_t log_read = 0;   // bytes of the log already looked at
    std::string reason;            // the encoder's own words, once seen
    std::uintmax_t file_size = 0;  // of the output at the last check
    long frames_at_growth = 0;     // frames handed over when it last grew
    bool stalled = false;          // frames went in, the file did not grow
    std::chrono::steady_clock::time_point next_check{};
};

EncoderWatch watch_encoder(std::string output_file, std::string log_file, double fps);
// Looks at the log and the output at most every 0.1 s; true once either
// shows a failure, with reason set where the log gives one. frames: the
// frames handed over so far.
bool encoder_failed(EncoderWatch& watch, long frames);
// After the encoder was closed with exit_code: true when it failed, by its
// code, its log (a failed last write still exits 0) or a stall.
bool recording_failed(EncoderWatch& watch, int exit_code);
// The reason an ffmpeg log gives for a failed write or close ("No space left
// on device"); empty when it reports none.
std::string encoder_failure_reason(const std::string& log_text);
// Frames of the first track in the complete fragments of an MP4: what plays.
long mp4_frames_kept(const std::string& file);
// The one line that says a recording failed: which file, what it keeps and
// why. Removes an empty output or log first, so the line never points at one.
std::string failed_recording_line(EncoderWatch& watch, int exit_code);
