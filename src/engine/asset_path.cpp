// Finding the asset tree from any working directory.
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

bool has_assets(const std::filesystem::path& root) {
    std::error_code error;
    return std::filesystem::is_directory(root / "assets", error);
}

}  // namespace

std::string asset_path(std::string_view path) {
    if (path.substr(0, 7) != "assets/") return std::string(path);
    if (has_assets(".")) return std::string(path);
    for (const std::filesystem::path& root : {executable_folder(), std::filesystem::path(VELMORA_SOURCE_DIR)}) {
        if (!root.empty() && has_assets(root)) return (root / path).string();
    }
    return std::string(path);
}
