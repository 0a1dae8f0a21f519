// One external encoder process fed raw frames through a pipe on its standard
// input, and optionally the sound that goes with them through a second pipe.
// It is started without a shell, in a process group of its own (a Ctrl-C in
// the terminal reaches the demo, not the encoder), with its output going to
// a log file, never to an unread pipe. Closing waits for it, so the video
// file is complete once close() returns. Not copied or moved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/log.h"
#include "platform/platform.h"

// Where recording and the encoder report: "ORVANE (capture) ERROR: ...".
inline constexpr LogSite kCaptureLogSite{"capture", 0};

// Sound under the frames: interleaved 16-bit PCM of the music, taken from
// samples or, where a stream is given, decoded from it as the frames need
// it. Every frame written carries its own share, so the sound always ends
// with the last frame delivered, however the recording ends; outside the
// music the share is silence.
struct EncoderSound {
    int sample_rate = 0;  // 0: no sound
    int channels = 0;
    double frames_per_second = 60;
    std::vector<std::int16_t> samples;
    platform::MusicStream* stream = nullptr;  // not owned; outlives the encoder
    long long stream_frames = 0;              // the stream's length in sample frames

    bool present() const { return sample_rate > 0 && channels > 0 && frames_per_second > 0; }
};

// The input name under which the encoder reads the sound, as raw s16le PCM
// of the sound's rate and channel count ("-f s16le ... -i pipe:3").
inline const char* const kEncoderSoundInput = platform::encoder_sound_input();

class EncoderProcess {
public:
    // Starts arguments[0] (searched on PATH when it has no '/') with the rest
    // as its arguments and ignores SIGPIPE process-wide; a present sound is
    // readable at kEncoderSoundInput. A program that cannot be started logs
    // one line and leaves running() false.
    EncoderProcess(const std::vector<std::string>& arguments, std::string log_file, EncoderSound sound = {});
    // Closes the pipe and waits for the process.
    ~EncoderProcess();
    EncoderProcess(const EncoderProcess&) = delete;
    EncoderProcess& operator=(const EncoderProcess&) = delete;

    // True while the process was started, not closed, and still reads.
    bool running() const { return process_ != nullptr && frames_open_ && !broken_; }
    // The process id (also its process group id); -1 when not started or closed.
    long pid() const { return platform::process_id(process_); }
    // The file its standard output and error go to.
    const std::string& log_file() const { return log_file_; }
    // The last argument, which names the output file.
    const std::string& output_file() const { return output_file_; }
    // True when it was given sound to encode with the frames.
    bool has_sound() const { return sound_.present(); }
    // Frames handed over whole so far.
    long frames_written() const { return frames_written_; }

    // Writes all size bytes of one frame, retrying interrupted and partial
    // writes, with the frame's share of the sound (what the sound pipe does
    // not take yet is kept for the next write). The share under video time v
    // is the music at v + sound_shift seconds: 0 gives the music in one
    // stretch from its sample 0, a change of shift a cut in the sound.
    // False when the encoder no longer reads; that is logged once per process.
    bool write(const void* data, std::size_t size, double sound_shift = 0);
    // Closes the frame pipe, hands over the sound still owed for the frames
    // written, closes its pipe, waits for the process and returns its exit
    // code (128 + signal number when a signal ended it; -1 when it never ran).
    // A non-zero code is logged once. Calling it again returns the same code.
    int close();
    // From now on a broken pipe or a failed exit is not logged here: the
    // caller tells the whole failure in one line of its own.
    void leave_failures_to_caller() { report_failures_ = false; }

private:
    // Queues the music for the sound owed up to frames frames at shift.
    void queue_sound(long frames, double shift);
    // Sends queued sound without blocking; false on a write error.
    bool send_sound();
    bool sound_unsent() const;
    void fail(const std::string& error);

    std::string log_file_;
    std::string output_file_;
    platform::Process* process_ = nullptr;
    bool frames_open_ = false;
    bool broken_ = false;
    bool report_failures_ = true;
    int exit_code_ = -1;
    EncoderSound sound_;
    bool sound_open_ = false;
    long long sound_queued_ = 0;        // sample frames queued so far, sent or not
    bool sound_fault_told_ = false;     // silence where the music was, or after it ended
    std::vector<std::int16_t> unsent_;  // queued, not yet in the pipe
    std::size_t unsent_from_ = 0;       // bytes of unsent_ already in the pipe
    long frames_written_ = 0;     // frames written whole
};
