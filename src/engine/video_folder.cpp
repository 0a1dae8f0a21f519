// Choosing the recordings folder.
#include "engine/video_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

constexpr const char* kVideoDirectory = "videos";

bool writable(const char* path) { return access(path, W_OK | X_OK) == 0; }

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

std::string capture_directory() {
    std::error_code error;
    if (std::filesystem::is_directory(kVideoDirectory, error) ? writable(kVideoDirectory)
                                                               : writable("."))
        return kVideoDirectory;
    const std::string videos = environment("XDG_VIDEOS_DIR");
    if (!videos.empty() && videos.front() == '/') return videos + "/velmora";
    const std::string home = environment("HOME");
    if (!home.empty()) return home + "/Videos/velmora";
    return kVideoDirectory;
}
