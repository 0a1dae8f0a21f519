// Parsing the command line into CommandLine.
#include "app/command_line.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

#include "app/settings.h"

namespace {

bool parse_number(std::string_view text, double& out) {
    if (text.empty() || text.size() > 24) return false;
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return false;
    out = value;
    return true;
}

bool parse_count(std::string_view text, long& out) {
    if (text.empty() || text.size() > 12) return false;
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
}

}  // namespace

std::string usage_text() {
    return "usage: velmora                                 settings dialog, then the demo\n"
           "       velmora --resolution WxH --windowed     skip the dialog (or --fullscreen)\n"
           "       velmora --frames N                      quit after N demo frames\n"
           "       velmora --render OUT.mp4 [--resolution WxH] [--fps 60] [--from BEAT] [--to BEAT]\n"
           "                                               offline render: fixed frame clock, every frame\n"
           "                                               delivered, music muxed, headless\n"
           "       velmora [--from BEAT] [--loop FROM:TO] [--hud]\n"
           "                                               real time from a beat, looping a range, with the\n"
           "                                               author's overlay (Tab); --hud in a render burns it in\n"
           "       velmora --help | --version\n";
}

CommandLineResult parse_command_line(int argc, const char* const* argv) {
    CommandLineResult result;
    CommandLine& options = result.options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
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
        } else if (argument == "--hud") {
            options.hud = true;
        } else if (argument == "--loop") {
            const std::string_view range = has_value ? std::string_view(argv[i + 1]) : std::string_view();
            const auto colon = range.find(':');
            if (colon == std::string_view::npos || !parse_number(range.substr(0, colon), options.loop_from) ||
                !parse_number(range.substr(colon + 1), options.loop_to) || options.loop_from < 0.0 ||
                options.loop_to <= options.loop_from) {
                result.error = "--loop needs FROM:TO, two beats with 0 <= FROM < TO";
                return result;
            }
            ++i;
        } else {
            result.error = "unknown option '" + std::string(argument) + "'";
            return result;
        }
    }
    if (options.fps <= 0.0 || options.fps > 1000.0) result.error = "--fps must be above 0 and at most 1000";
    if (options.from_beat < 0.0 || options.to_beat <= options.from_beat)
        result.error = "--from and --to need 0 <= from < to";
    if (!options.render_path.empty() && options.loop_to > options.loop_from)
        result.error = "--loop is for the real-time mode, not --render";
    return result;
}
