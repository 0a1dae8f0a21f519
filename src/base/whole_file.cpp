// A whole small file as text, read byte for byte: all of it or nothing.
#include "base/whole_file.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "base/utf8_path.h"

namespace {

// The system's reason for the last failed call; empty when it left none.
std::string system_reason(int error) {
    return error == 0 ? std::string() : std::error_code(error, std::generic_category()).message();
}

}  // namespace

bool read_whole_file(const std::string& path, std::string& text, std::string& why) {
    text.clear();
    why.clear();
    const std::filesystem::path file = utf8_path(path);
    std::error_code status;
    // A folder opens on some systems and then reads as nothing: not an empty file.
    if (std::filesystem::is_directory(file, status)) {
        why = "it is a folder";
        return false;
    }
    errno = 0;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        const int reason = errno;
        why = reason == ENOENT || !std::filesystem::exists(file, status) ? kNoSuchFile : system_reason(reason);
        if (why.empty()) why = "it cannot be opened";
        return false;
    }
    char buffer[1 << 16];
    // A read error ends the stream like its end does; bad() tells them apart.
    errno = 0;
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) text.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (!in.bad()) return true;
    const std::string reason = system_reason(errno);
    text.clear();
    why = "reading it failed" + (reason.empty() ? std::string() : ": " + reason);
    return false;
}
