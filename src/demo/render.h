// Offline rendering: the demo drawn on a fixed frame clock, every frame
// handed to the encoder with the music from the same start, however slow
// the machine. The music goes to the encoder frame by frame with the
// pictures, so the sound ends with the last frame delivered.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/encoder_process.h"

// The music under the demo, real time and rendered alike.
inline constexpr const char* kMusicFile = "assets/track.mp3";

struct DemoScene;
struct DemoOptions;

struct RenderEncoding {
    std::string file;        // the MP4 to write (overwritten)
    int width = 0, height = 0;
    double fps = 60;         // frames per second of the video
    double from_beat = 0;    // demo time of the first frame
    long first_frame = 0;    // its number on the whole render's clock, from beat 0
    long frame_count = 0;    // frames that will be delivered
    bool lossless = false;   // H.264 lossless in RGB, for masters and chunks to join
    std::string audio_file;  // the music, cut from from_beat; empty: no sound
};

// Every offline render runs on one frame clock from beat 0: frame i shows
// beat i / fps x 97/60, so the frames of ranges that meet are those of the
// whole render, none doubled or missed. The first frame at or after beat (a
// frame on beat up to rounding counts as on it).
long render_first_frame(double beat, double fps);
// Frames from from_beat up to (not including) to_beat; zero for an empty range.
long render_frame_count(double from_beat, double to_beat, double fps);
// The demo time of frame number frame on that clock.
double render_frame_beat(double fps, long frame);
// The render settings with the music "assets/track.mp3" (through
// asset_path); when that file is missing, says so once and leaves sound out.
RenderEncoding render_encoding(std::string file, int width, int height, double fps, double from_beat,
                               double to_beat);
// The music under the render: audio_file decoded, from the time of its
// first frame on, paced by fps. Not present without a file, or (said once,
// naming the file) when it cannot be decoded.
EncoderSound render_sound(const RenderEncoding& encoding);
// The encoder command for an offline render: raw RGBA frames at fps on
// standard input, flipped, H.264 with the capture's quality options, the
// sound (when present) from kEncoderSoundInput as AAC, fragmented like a
// capture. Program first, file name last.
std::vector<std::string> render_encoder_arguments(const RenderEncoding& encoding, const EncoderSound& sound);
// Starts the encoder of a render with its music, messages into file + ".log".
std::unique_ptr<EncoderProcess> start_render_encoder(const RenderEncoding& encoding);

// "render: interrupted after 113 of 743 frames; 'o.mp4' holds 3.8 s of video
// and sound" (without " and sound" for a render without it): what a render
// that a termination request ended after frames frames says.
std::string interrupted_render_line(long frames, const RenderEncoding& encoding, bool sound);

// Renders the range of options, at most options.frames frames when that is
// not negative, into options.render_path with a progress line on the
// console. The frames before the range are run first without drawing, so its
// frames are those of the whole render (particles, random draws and all);
// returns the exit code (non-zero when the encoder could not start
// or failed, or the render was interrupted).
int render_offline(DemoScene& scene, const DemoOptions& options);
