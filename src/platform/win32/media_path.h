// UTF-8 file names (as our files spell them) to the UTF-16 the wide
// Windows functions take; the ANSI ones would read the bytes in the
// system code page and miss "liukuhihna_päädyt".
#pragma once

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <string>

namespace platform::media {

// The UTF-16 form of a UTF-8 path; empty when the bytes are not UTF-8.
inline std::wstring wide_path(const std::string& path) {
    if (path.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()), nullptr, 0);
    if (size <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()), wide.data(), size);
    return wide;
}

}  // namespace platform::media
