// The program's command line. Without arguments the settings dialog
// chooses; any size or mode option skips it.
#pragma once

#include <string>

struct CommandLine {
    bool show_dialog = true;
    int width = 1920;
    int height = 1080;
    bool fullscreen = true;
    long frames = -1;  // quit after this many demo frames; -1 runs to the end
    std::string render_path;  // offline render into this .mp4, .mkv or .mov; empty: real time
    double fps = 60.0;
    bool lossless = false;  // --lossless: the render in H.264 lossless
    double from_beat = 0.0;
    double to_beat = 308.0;   // 0 <= from < to <= 308
    double loop_from = 0.0, loop_to = 0.0;  // --loop FROM:TO (real time); none while to <= from
    bool hud = false;                        // --hud: the author's overlay from the start
    bool help = false;
    bool version = false;
    bool watch = true;  // reload asset files when they change (real-time mode)
    bool edit = false;  // --edit: edit mode from the start (real-time mode)
};

struct CommandLineResult {
    CommandLine options;
    std::string error;        // empty when the line was understood
    bool show_usage = true;   // false when the line was well formed but a value is out of range
};

CommandLineResult parse_command_line(int argc, const char* const* argv);

// The --help text.
std::string usage_text();
