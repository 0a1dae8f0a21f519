// The encoder side of recording: numbered file names under "videos", the
// encoder's argument lists for a live capture and for an offline render,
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
// "ffmpeg/ffmpeg" when that file exists in the working directory, else
// "ffmpeg" (searched on PATH).
std::string encoder_program();

// The encoder command for a live capture of width x height frames at 60
// frames per second into file_name, program first, file name last. The MP4
// is fragmented with a keyframe every second so a killed encoder still
// leaves a playable file.
std::vector<std::string> capture_encoder_arguments(int width, int height, const std::string& file_name);

// Starts recording width x height frames into the next free file under
// "videos", its encoder messages going to that name + ".log". Null when no
// name is free, the directory cannot be made or the encoder cannot start
// (each logged once).
std::unique_ptr<EncoderProcess> start_capture_encoder(int width, int height);

// Beats per second of the 97 BPM track, exactly, for offline rendering.
inline constexpr double kTrackBeatsPerSecond = 97.0 / 60.0;

struct RenderEncoding {
    std::string file;        // the MP4 to write (overwritten)
    int width = 0, height = 0;
    double fps = 60;         // frames per second of the video
    double from_beat = 0;    // demo time of the first frame
    long frame_count = 0;    // frames that will be delivered
    std::string audio_file;  // the music, cut from from_beat; empty: no sound
};

// Frames of an offline render from from_beat up to (not including) to_beat;
// frame k shows beat from_beat + k / fps * 97/60. Zero for an empty range.
long render_frame_count(double from_beat, double to_beat, double fps);
// The demo time of frame k of an offline render.
double render_frame_beat(double from_beat, double fps, long frame);
// The render settings with the music "assets/track.mp3" (through
// asset_path); when that file is missing, says so once and leaves sound out.
RenderEncoding render_encoding(std::string file, int width, int height, double fps, double from_beat,
                               double to_beat);
// The encoder command for an offline render: raw RGBA frames at fps on
// standard input, flipped, H.264 with the capture's quality options, the
// music from the same start as AAC, both cut to the video's length,
// fragmented like a capture. Program first, file name last.
std::vector<std::string> render_encoder_arguments(const RenderEncoding& encoding);
