// Paths to and from our UTF-8 strings. std::filesystem reads a narrow
// string in the ANSI code page on Windows, which turns "liukuhihna_päädyt"
// into another name; on Linux both spellings are the same bytes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The path that UTF-8 text names.
inline std::filesystem::path utf8_path(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// The path as UTF-8 text, with the system's own separators where it joined parts.
inline std::string utf8_string(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}
