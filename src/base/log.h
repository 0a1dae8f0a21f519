// The engine's console output. Every line goes through one sink (standard
// output by default, unbuffered) so tests can capture it and compare exact
// text. Warnings and errors carry a fixed unit and line per message, listed
// here once: "ORVANE (unit:line) WARNING: message". Messages that have no
// fixed line use line 0 and read "ORVANE (unit) ERROR: message".
#pragma once

#include <functional>
#include <string>
#include <string_view>

struct LogSite {
    const char* unit;
    int line;  // 0: no line number is printed
};

// Where each prefixed message comes from; the numbers are part of the text.
namespace log_site {
inline constexpr LogSite shader_compile{"node", 79};
inline constexpr LogSite program_link{"node", 104};
inline constexpr LogSite reload_uniform_type{"node", 227};
inline constexpr LogSite instance_count{"node", 406};
inline constexpr LogSite input_buffer_type{"node", 439};
inline constexpr LogSite missing_input{"node", 444};
inline constexpr LogSite missing_output{"node", 481};
inline constexpr LogSite uniform_float{"node", 530};
inline constexpr LogSite uniform_int{"node", 531};
inline constexpr LogSite uniform_vector3{"node", 558};
inline constexpr LogSite uniform_matrix4{"node", 581};
inline constexpr LogSite missing_texture_uniform{"node", 592};
inline constexpr LogSite color_attachment{"types", 165};
inline constexpr LogSite internal_format{"image", 91};
inline constexpr LogSite client_format{"image", 126};
inline constexpr LogSite image_load{"image", 250};
inline constexpr LogSite texture_check{"textures", 0};
}  // namespace log_site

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

// Collects everything logged while it lives; restores standard output after.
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

// The author's tools: the sections file and the overlay.
namespace log_site {
inline constexpr LogSite sections_file{"sections", 0};
inline constexpr LogSite hud_program{"hud", 0};
}  // namespace log_site

// Also hands every text written to listener, after the sink (the author's
// overlay keeps the last shader error from it); an empty one removes it.
void set_log_listener(LogSink listener);
