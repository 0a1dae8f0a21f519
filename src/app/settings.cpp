// Resolution text parsing for the dialog and the command line.
#include "app/settings.h"

#include <cctype>
#include <climits>
#include <string>

namespace {

// Decimal digits from text[at] on, as an int that stops at INT_MAX (or
// INT_MIN when negative) instead of wrapping; advances at past them.
// False when no digit follows the optional sign.
bool read_saturating(std::string_view text, std::size_t& at, bool allow_sign, int& out) {
    std::size_t i = at;
    bool negative = false;
    if (allow_sign && i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t first_digit = i;
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (value <= INT_MAX) value = value * 10 + (text[i] - '0');
    if (i == first_digit) return false;
    if (negative) value = -value;
    out = value > INT_MAX ? INT_MAX : (value < INT_MIN ? INT_MIN : static_cast<int>(value));
    at = i;
    return true;
}

// Leading white space, as %d skips it.
void skip_space(std::string_view text, std::size_t& at) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
}

}  // namespace

int scan_resolution(std::string_view text, int& width, int& height) {
    std::size_t at = 0;
    skip_space(text, at);
    if (!read_saturating(text, at, true, width)) return 0;
    if (at >= text.size() || text[at] != 'x') return 1;
    ++at;
    skip_space(text, at);
    return read_saturating(text, at, true, height) ? 2 : 1;
}

bool parse_resolution_strictly(std::string_view text, int& width, int& height) {
    std::size_t at = 0;
    int w = 0, h = 0;
    if (!read_saturating(text, at, false, w) || at >= text.size() || text[at] != 'x') return false;
    ++at;
    if (!read_saturating(text, at, false, h) || at != text.size() || w <= 0 || h <= 0) return false;
    width = w;
    height = h;
    return true;
}

std::string size_limit_note(int limit) {
    return "Too large: at most " + std::to_string(limit) + "x" + std::to_string(limit) + ".";
}

std::string size_refusal(int width, int height, int limit) {
    if (width <= 0 || height <= 0) return "Give a size such as 1280x720.";
    if (width > limit || height > limit) return size_limit_note(limit);
    return {};
}
