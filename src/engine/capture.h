// The encoder side of recording: numbered file names under "videos", the
// encoder's argument list for a live capture, the fragmented MP4 options
// every recording uses, and starting a capture encoder. Frames are raw RGBA, bottom row first;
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
// "ffmpeg/ffmpeg" when that file exists in the working directory, else
// "ffmpeg" (searched on PATH).
std::string encoder_program();

// The encoder command for a live capture of width x height frames at 60
// frames per second into file_name, program first, file name last. The MP4
// is fragmented with a keyframe every second so a killed encoder still
// leaves a playable file.
std::vector<std::string> capture_encoder_arguments(int width, int height, const std::string& file_name);

// Output options that make an MP4 fragmented: every keyframe starts a
// fragment that plays on its own, so a killed encoder still leaves a
// playable file.
std::vector<std::string> fragmented_mp4_options();

// Starts recording width x height frames into the next free file under
// "videos", its encoder messages going to that name + ".log". Null when no
// name is free, the directory cannot be made or the encoder cannot start
// (each logged once).
std::unique_ptr<EncoderProcess> start_capture_encoder(int width, int height);
