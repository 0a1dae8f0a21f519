// Finding asset files from any working directory.
#include "engine/asset_path.h"

#include <filesystem>
#include <system_error>

namespace {

const std::filesystem::path& executable_folder() {
    static const std::filesystem::path folder = [] {
        std::error_code error;
        const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
        return error ? std::filesystem::path() : exe.parent_path();
    }();
    return folder;
}

}  // namespace

std::string asset_path(std::string_view path) {
    const std::filesystem::path relative(path);
    std::error_code error;
    if (relative.empty() || relative.is_absolute() || std::filesystem::exists(relative, error)) return std::string(path);
    for (const std::filesystem::path& root : {executable_folder(), std::filesystem::path(VELMORA_SOURCE_DIR)}) {
        if (root.empty()) continue;
        const auto candidate = root / relative;
        if (std::filesystem::exists(candidate, error)) return candidate.string();
    }
    return std::string(path);
}
