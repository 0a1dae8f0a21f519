// Collects everything the engine logs while it lives, so a test can compare
// exact text; standard output is restored after.
#pragma once

#include <string>
#include <string_view>

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::string& text() const { return text_; }
    // True when some complete line equals line exactly.
    bool has_line(std::string_view line) const;
    void clear() { text_.clear(); }

private:
    std::string text_;
};
