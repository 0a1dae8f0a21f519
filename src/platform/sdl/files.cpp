// Files, folders and the environment through POSIX.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/platform.h"

namespace platform {

bool path_exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

bool folder_writable(const std::string& path) { return ::access(path.c_str(), W_OK | X_OK) == 0; }

bool make_folder(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) == 0) return true;
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string executable_folder() {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : exe.parent_path().string();
}

}  // namespace platform
