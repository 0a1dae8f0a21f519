// The log captured through the log's replaceable sink.
#include "support/log_capture.h"

#include "base/log.h"

LogCapture::LogCapture() {
    set_log_sink([this](std::string_view text) { text_.append(text); });
}

LogCapture::~LogCapture() { set_log_sink({}); }

bool LogCapture::has_line(std::string_view line) const {
    std::string_view rest = text_;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        if (end == std::string_view::npos) return false;  // an unfinished line is not a line yet
        if (rest.substr(0, end) == line) return true;
        rest.remove_prefix(end + 1);
    }
    return false;
}
