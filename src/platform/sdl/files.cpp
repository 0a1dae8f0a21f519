// Files, folders, the environment and the command line through POSIX.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/platform.h"

namespace platform {

bool path_exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

bool folder_writable(const std::string& path) {
    if (::access(path.c_str(), W_OK | X_OK) != 0) return false;
    // The permission bits do not say it everywhere (root passes them on
    // /proc, where nothing can be made): make a file and drop it.
    std::string probe = (path.empty() ? std::string(".") : path) + "/.velmora-XXXXXX";
    const int file = ::mkstemp(probe.data());
    if (file < 0) return false;
    ::close(file);
    ::unlink(probe.c_str());
    return true;
}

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

std::string program_file_name(const std::string& name) { return name; }

std::string user_recordings_folder() {
    const std::string videos = environment("XDG_VIDEOS_DIR");
    if (!videos.empty() && videos.front() == '/') return videos + "/velmora";
    const std::string home = environment("HOME");
    return home.empty() ? std::string() : home + "/Videos/velmora";
}

std::vector<std::string> command_line_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

}  // namespace platform
