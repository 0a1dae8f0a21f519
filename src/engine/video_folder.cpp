// Choosing the recordings folder.
#include "engine/video_folder.h"

#include <filesystem>
#include <system_error>

#include "platform/platform.h"

namespace {

constexpr const char* kVideoDirectory = "videos";

bool writable(const char* path) { return platform::folder_writable(path); }

}  // namespace

std::string capture_directory() {
    std::error_code error;
    // "videos" if it is a writable folder; if it is no folder (or the check errors), a writable
    // working directory lets it be made there.
    if (std::filesystem::is_directory(kVideoDirectory, error) ? writable(kVideoDirectory)
                                                               : writable("."))
        return kVideoDirectory;
    const std::string users = platform::user_recordings_folder();
    // An empty answer from the platform falls back to "videos".
    return users.empty() ? kVideoDirectory : users;
}
