// Resolution text parsing for the dialog and the command line.
#include "app/settings.h"

#include <cstdio>
#include <string>

int scan_resolution(std::string_view text, int& width, int& height) {
    const std::string copy(text);
    const int read = std::sscanf(copy.c_str(), "%dx%d", &width, &height);
    return read < 0 ? 0 : read;
}

bool parse_resolution_strictly(std::string_view text, int& width, int& height) {
    const auto x = text.find('x');
    if (x == std::string_view::npos) return false;
    auto parse_positive = [](std::string_view digits, int& out) {
        if (digits.empty() || digits.size() > 6) return false;
        int value = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        if (value <= 0) return false;
        out = value;
        return true;
    };
    int w = 0, h = 0;
    if (!parse_positive(text.substr(0, x), w) || !parse_positive(text.substr(x + 1), h)) return false;
    width = w;
    height = h;
    return true;
}
