// Parsing the command line into CommandLine.
#include "app/command_line.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "app/settings.h"
#include "demo/timeline.h"

namespace {

bool parse_number(std::string_view text, double& out) {
    // Empty text and text over 24 characters fail before any conversion.
    if (text.empty() || text.size() > 24) return false;
    // strtod needs a terminated string, which a string_view does not promise.
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    // The whole text has to convert and the value has to be finite: "1.5x", "inf" and "nan" all
    // fail.
    if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return false;
    out = value;
    return true;
}

bool parse_count(std::string_view text, long& out) {
    // Digits only, at most 12, so a sign ("-1", "+5") or an empty value fails and -1 can never
    // come from the line.
    if (text.empty() || text.size() > 12) return false;
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
}

// The render's encoder writes H.264 and AAC; ffmpeg picks the container
// from the file's extension, and these three take both.
bool container_takes_h264_and_aac(std::string_view path) {
    const auto dot = path.rfind('.');
    // The dot has to come after the last slash: "out.v2/video" has no extension and fails. The
    // compare is case-blind, so "OUT.MP4" passes.
    if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) return false;
    std::string extension(path.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == "mp4" || extension == "mkv" || extension == "mov";
}

// The shortest text that reads back as beat ("308", "60.5").
std::string beat_text(double beat) {
    char text[32];
    // to_chars with no format writes the shortest text that reads back to the same double; 32
    // characters hold any of them.
    return std::string(text, std::to_chars(text, text + sizeof text, beat).ptr);
}

// Why the values of a well-formed line cannot run, or "".
std::string value_refusal(const CommandLine& options) {
    // Checks run in this order and the first that fails is the one reported.
    const std::string last = beat_text(kLastBeat);
    // Frame rates from just above 0 up to and including 1000.
    if (options.fps <= 0.0 || options.fps > 1000.0) return "--fps must be above 0 and at most 1000";
    // A start has to be a beat inside the demo; the last beat itself is refused since nothing
    // would follow it.
    if (options.from_beat < 0.0 || options.from_beat >= kLastBeat)
        return "--from " + beat_text(options.from_beat) + " is outside the demo: it starts at beat 0 and ends at " +
               last;
    if (options.to_beat > kLastBeat)
        return "--to " + beat_text(options.to_beat) + " is past the demo's end, beat " + last;
    if (options.to_beat <= options.from_beat)
        return "--to " + beat_text(options.to_beat) + " must come after --from " + beat_text(options.from_beat) +
               " (beats 0 to " + last + ")";
    // A loop counts as set only when its end is past its start; the default 0:0 means none.
    if (!options.render_path.empty() && options.loop_to > options.loop_from)
        return "--loop is for the real-time mode, not --render";
    if (!options.render_path.empty() && options.edit) return "--edit is for the real-time mode, not --render";
    if (options.render_path.empty() && options.lossless) return "--lossless is for --render";
    if (!options.render_path.empty() && !container_takes_h264_and_aac(options.render_path))
        return "--render writes H.264 video and AAC sound, which need a .mp4, .mkv or .mov file, not '" +
               options.render_path + "'";
    return "";
}

}  // namespace

std::string usage_text() {
    return "usage: velmora                                 settings dialog, then the demo\n"
           "       velmora --resolution WxH --windowed     skip the dialog (or --fullscreen)\n"
           "       velmora --frames N                      quit after N demo frames\n"
           "       velmora --render OUT.mp4 [--resolution WxH] [--fps 60] [--from BEAT] [--to BEAT] [--lossless]\n"
           "                                               offline render: fixed frame clock, every frame\n"
           "                                               delivered, music muxed, headless; a range shows\n"
           "                                               what the whole render shows there; --lossless:\n"
           "                                               H.264 lossless (RGB) for masters and chunks\n"
           "       velmora [--from BEAT] [--loop FROM:TO] [--hud] [--edit]\n"
           "                                               real time from a beat, looping a range, with the\n"
           "                                               author's overlay (Tab); --hud in a render burns it in;\n"
           "                                               --edit: choreograph in the picture (E)\n"
           "       velmora --help | --version\n"
           "       --no-watch                              with any of these: no reload when asset files change\n";
}

CommandLineResult parse_command_line(int argc, const char* const* argv) {
    CommandLineResult result;
    CommandLine& options = result.options;
    // Index 0 is the program name. Options act in order, so a later repeat overwrites an earlier
    // one, and --windowed after --fullscreen wins.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // The next argument is taken as the value even when it looks like an option, as in "--to
        // --fps".
        const bool has_value = i + 1 < argc;
        if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (argument == "--windowed") {
            options.fullscreen = false;
            options.show_dialog = false;
        } else if (argument == "--fullscreen") {
            options.fullscreen = true;
            options.show_dialog = false;
        } else if (argument == "--resolution") {
            if (!has_value || !parse_resolution_strictly(argv[i + 1], options.width, options.height)) {
                result.error = "--resolution needs two positive numbers, as in 1280x720";
                return result;
            }
            options.show_dialog = false;
            ++i;
        } else if (argument == "--frames") {
            if (!has_value || !parse_count(argv[i + 1], options.frames)) {
                result.error = "--frames needs a count of frames";
                return result;
            }
            options.show_dialog = false;
            ++i;
        } else if (argument == "--render") {
            if (!has_value || std::string_view(argv[i + 1]).empty()) {
                result.error = "--render needs the video file to write";
                return result;
            }
            // Advances i past the path as it stores it.
            options.render_path = argv[++i];
            options.show_dialog = false;
        } else if (argument == "--fps" || argument == "--from" || argument == "--to") {
            double value = 0.0;
            if (!has_value || !parse_number(argv[i + 1], value)) {
                result.error = std::string(argument) + " needs a number";
                return result;
            }
            ++i;
            if (argument == "--fps") options.fps = value;
            if (argument == "--from") options.from_beat = value;
            if (argument == "--to") options.to_beat = value;
        } else if (argument == "--lossless") {
            options.lossless = true;
        } else if (argument == "--hud") {
            options.hud = true;
        } else if (argument == "--loop") {
            // A missing value becomes an empty view, which has no colon and so fails.
            const std::string_view range = has_value ? std::string_view(argv[i + 1]) : std::string_view();
            const auto colon = range.find(':');
            // "60:120.5" gives 60 and 120.5. On failure loop_from may already hold the first
            // number, but the error returns at once.
            if (colon == std::string_view::npos || !parse_number(range.substr(0, colon), options.loop_from) ||
                !parse_number(range.substr(colon + 1), options.loop_to) || options.loop_from < 0.0 ||
                options.loop_to <= options.loop_from || options.loop_to > kLastBeat) {
                result.error = "--loop needs FROM:TO, two beats with 0 <= FROM < TO <= " + beat_text(kLastBeat);
                return result;
            }
            ++i;
        } else if (argument == "--edit") {
            options.edit = true;
        } else if (argument == "--no-watch") {
            options.watch = false;
        } else {
            // Any unrecognised argument ends the parse; it reports only that one.
            result.error = "unknown option '" + std::string(argument) + "'";
            return result;
        }
    }
    // Value checks run only once the whole line has been read, so they see the final values; an
    // error here is of range, not form, hence no usage text.
    result.error = value_refusal(options);
    result.show_usage = false;
    return result;
}
