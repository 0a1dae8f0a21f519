// Parsing the command line into CommandLine.
#include "app/command_line.h"

#include <cstdlib>
#include <string_view>

#include "app/settings.h"

namespace {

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
           "       velmora --frames N                      quit after N presented frames\n"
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
        } else {
            result.error = "unknown option '" + std::string(argument) + "'";
            return result;
        }
    }
    return result;
}
