// The encoder side of recording: numbered file names under "videos", the
// encoder's argument list for a live capture and an offline render alike,
// and starting a capture encoder. Frames are raw RGBA, bottom row first;
// the encoder flips them. Reading frames back from GL is not done here.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/encoder_process.h"

// The recordings folder (capture_directory(), normally "videos") + "/" +
// four digits + ".mp4": the first name from 0001 upward (9999
// wraps to 0000) that is not on disk. When all 10,000 exist, logs one line
// and returns an empty string.
std::string next_capture_file_name();
// Makes the recordings folder if it is missing, saying so when it is not
// "videos" in the working directory; false (logged) when it cannot be made.
bool make_capture_directory();
// Live recordings take frames at this rate of demo time, whatever the display's.
constexpr double kLiveCaptureFps = 60;

// What a live capture and an offline render tell the encoder differently.
struct EncoderSettings {
    int width = 0, height = 0;  // of the raw RGBA frames
    double fps = 60;            // frames per second, read and written
    // The sound read from kEncoderSoundInput as raw s16le and written as
    // AAC; none while sample_rate is 0.
    int sample_rate = 0, channels = 0;
    // A live capture: always 4:2:0, an odd side padded to even with one
    // black row or column (a render then leaves the format to the encoder).
    bool live = false;
    // A render only: H.264 lossless in RGB (High 4:4:4 Predictive), every
    // pixel as rendered, so chunks encoded apart join into the whole.
    bool lossless = false;
    std::string file;  // the MP4 to write, overwritten
};

// The encoder command for settings, program first, file name last: the
// frames on standard input, flipped, H.264 at the same quality for both,
// a keyframe every half second, no look-ahead. A fragment of the MP4 that
// plays on its own is written at least every half second of video, so a
// killed encoder still leaves a playable file missing at most that much.
std::vector<std::string> encoder_arguments(const EncoderSettings& settings);
// The encoder command for a live capture of width x height frames at
// kLiveCaptureFps into file_name, with sound when sound is present.
std::vector<std::string> capture_encoder_arguments(int width, int height, const std::string& file_name,
                                                   const EncoderSound& sound = {});

// Starts recording width x height frames, and sound when it is present, into
// the next free file under "videos", its encoder messages going to that
// name + ".log". Null when no name is free, the directory cannot be made or
// the encoder cannot start (each logged once).
std::unique_ptr<EncoderProcess> start_capture_encoder(int width, int height, EncoderSound sound = {});
