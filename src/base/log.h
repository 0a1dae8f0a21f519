// The engine's console output. Every line goes through one sink (standard
// output by default, unbuffered) so tests can capture it and compare exact
// text. Warnings and errors carry a fixed unit and line per message, each
// listed once by the unit that prints it: "ORVANE (unit:line) WARNING:
// message". Messages that have no fixed line use line 0 and read
// "ORVANE (unit) ERROR: message".
#pragma once

#include <functional>
#include <string>
#include <string_view>

struct LogSite {
    const char* unit;
    int line;  // 0: no line number is printed
};

using LogSink = std::function<void(std::string_view)>;

// Replaces where text goes; an empty sink restores standard output.
void set_log_sink(LogSink sink);
// Writes text as it is, no line break added.
void log_text(std::string_view text);
// Writes text and a line break.
void log_line(std::string_view text);
// "ORVANE (unit:line) WARNING: " + message, one line.
void log_warning(LogSite site, std::string_view message);
// "ORVANE (unit:line) ERROR: " + message, one line.
void log_error(LogSite site, std::string_view message);
