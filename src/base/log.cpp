// Console output through a replaceable sink.
#include "base/log.h"

#include <cstdio>

namespace {

LogSink& current_sink() {
    static LogSink sink;
    return sink;
}

void write(std::string_view text) {
    if (current_sink()) {
        current_sink()(text);
    } else {
        // With no sink set (the default, or after an empty one is passed to set_log_sink), the
        // bytes go straight to stdout by size, so the text needs no terminating zero and may hold
        // any bytes.
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
}

void log_prefixed(LogSite site, const char* level, std::string_view message) {
    std::string line = "ORVANE (";
    line += site.unit;
    if (site.line != 0) {
        line += ':';
        line += std::to_string(site.line);
    }
    line += ") ";
    line += level;
    line += ": ";
    line += message;
    line += '\n';
    write(line);
}

}  // namespace

void set_log_sink(LogSink sink) { current_sink() = std::move(sink); }

void log_text(std::string_view text) { write(text); }

void log_line(std::string_view text) {
    std::string line(text);
    line += '\n';
    write(line);
}

void log_warning(LogSite site, std::string_view message) { log_prefixed(site, "WARNING", message); }

void log_error(LogSite site, std::string_view message) { log_prefixed(site, "ERROR", message); }
