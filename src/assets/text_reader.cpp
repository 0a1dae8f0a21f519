// Token reading and the one-line reports of the text-file readers.
#include "assets/text_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "base/whole_file.h"

namespace {

// Tests the same six bytes as the C-locale isspace, without depending on the locale or on whether
// char is signed.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Drops one leading '+' (stream extraction accepts it, from_chars does not);
// "+-1" keeps its '+' so that it fails to parse.
std::string_view without_plus(std::string_view token) {
    // A lone "+" is kept and so fails to parse. "+5" becomes "5", while "++5" becomes "+5", which
    // from_chars rejects.
    if (token.size() >= 2 && token[0] == '+' && token[1] != '-') token.remove_prefix(1);
    return token;
}

}  // namespace

std::string printable_token(std::string_view token) {
    constexpr std::size_t kShown = 40;
    std::string shown(token.substr(0, kShown));
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    // Example: a 50-byte token shows its first 40 bytes followed by "...". Bytes at or above 0x80
    // pass through unchanged.
    if (token.size() > kShown) shown += "...";
    return shown;
}

TextReader::TextReader(LogSite site, std::string kind, std::string file)
    : site_(site), kind_(std::move(kind)), file_(std::move(file)) {}

bool TextReader::open(const std::string& path) {
    if (!read_whole_file(path, text_, why_)) return false;
    // open and open_text both reset the position, line counts and failure flag, so the same reader
    // can take another text.
    position_ = 0;
    line_ = token_line_ = 1;
    failed_ = false;
    return true;
}

void TextReader::open_text(std::string text) {
    text_ = std::move(text);
    position_ = 0;
    line_ = token_line_ = 1;
    failed_ = false;
}

bool TextReader::next_token() {
    // The token is cleared first, so that a failure reported after it reads as "found the end of
    // the file".
    token_ = {};
    // Once failed, the reader never advances again.
    if (failed_) return false;
    while (position_ < text_.size() && is_space(text_[position_])) {
        // A lone '\r' does not start a new line.
        if (text_[position_] == '\n') ++line_;
        ++position_;
    }
    // The line is taken after the whitespace is skipped, so a report names the line of the token
    // itself, not the line of the one before it.
    token_line_ = line_;
    const std::size_t start = position_;
    while (position_ < text_.size() && !is_space(text_[position_])) ++position_;
    token_ = std::string_view(text_).substr(start, position_ - start);
    return !token_.empty();
}

std::size_t TextReader::count_limit(std::size_t tokens_per_record) const {
    // Every further token needs a byte of its own and a separator before it.
    const std::size_t tokens = (text_.size() - position_ + 1) / 2;
    // A record size of 0 is not divided by; it gives the token bound itself.
    const std::size_t limit = tokens_per_record == 0 ? tokens : tokens / tokens_per_record;
    // The limit is capped so that it can be compared with a count read as an int32.
    return std::min<std::size_t>(limit, std::numeric_limits<std::int32_t>::max());
}

bool TextReader::parse_float(std::string_view token, float& value) {
    const std::string_view digits = without_plus(token);
    const std::string_view body = !digits.empty() && digits[0] == '-' ? digits.substr(1) : digits;
    // A number starts with a digit or a point: "inf" and "nan" are refused.
    if (body.empty() || !((body[0] >= '0' && body[0] <= '9') || body[0] == '.')) return false;
    const char* end = digits.data() + digits.size();
    float parsed = 0.0f;
    auto [stop, error] = std::from_chars(digits.data(), end, parsed, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // Too small for a float rounds towards zero; too large does not read.
        double wide = 0.0;
        auto [wide_stop, wide_error] = std::from_chars(digits.data(), end, wide, std::chars_format::general);
        // The double parse tells underflow from overflow. "1e-50" has a magnitude below 1 and
        // becomes the nearest float (0). "1e40" does not read, and neither does "1e400", which
        // overflows the double too.
        if (wide_error != std::errc() || wide_stop != end || !(std::fabs(wide) < 1.0)) return false;
        value = static_cast<float>(wide);
        return true;
    }
    // The stop != end test rejects trailing characters, as in "1.5x".
    if (error != std::errc() || stop != end) return false;
    value = parsed;
    return true;
}

bool TextReader::parse_int(std::string_view token, std::int32_t& value) {
    const std::string_view digits = without_plus(token);
    if (digits.empty()) return false;
    const char* end = digits.data() + digits.size();
    std::int32_t parsed = 0;
    auto [stop, error] = std::from_chars(digits.data(), end, parsed);
    // An out-of-range value such as "3000000000" fails, and value is left unchanged.
    if (error != std::errc() || stop != end) return false;
    value = parsed;
    return true;
}

void TextReader::fail(const std::string& expected) {
    failed_ = true;
    std::string message = kind_ + " '" + file_ + "' line " + std::to_string(token_line_) + ": expected " + expected;
    message += token_.empty() ? ", found the end of the file." : ", found '" + printable_token(token_) + "'.";
    log_error(site_, message);
}

void TextReader::refuse(int line, std::string_view expected, std::string_view found) {
    // Unlike fail, which check guards, refuse guards itself, so only the first fault is ever
    // logged.
    if (failed_) return;
    failed_ = true;
    log_error(site_, kind_ + " '" + file_ + "' line " + std::to_string(line) + ": expected " + std::string(expected) +
                         ", found '" + printable_token(found) + "'.");
}

void TextReader::report(std::string_view message) {
    log_error(site_, kind_ + " '" + file_ + "': " + std::string(message));
}

void TextReader::report_missing(std::string_view consequence) {
    log_error(site_, kind_ + " '" + file_ + "' couldn't be read (" + why_ + "); " + std::string(consequence));
}
