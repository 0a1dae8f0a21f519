// Finding the asset tree from any working directory.
#include "engine/asset_path.h"

#include <filesystem>
#include <system_error>

#include "base/log.h"

namespace {

constexpr LogSite kAssets{"assets", 0};

std::string executable_file() {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : exe.string();
}

// The build folder as /proc/self/exe would spell it (links resolved).
std::string build_tree() {
    std::error_code error;
    const auto tree = std::filesystem::weakly_canonical(VELMORA_BINARY_DIR, error);
    return error ? std::string(VELMORA_BINARY_DIR) : tree.string();
}

// True when path lies in folder or below it (both absolute, no "..").
bool inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty()) continue;  // the trailing "/" of "build/"
        if (p == path.end() || *p != *f) return false;
    }
    return true;
}

bool is_folder(const std::string& folder) {
    std::error_code error;
    return std::filesystem::is_directory(folder, error);
}

// The folder that holds "assets", without the "assets" part, looked up on
// each call so a working directory that gains an "assets" is seen; empty
// when none of the searched folders exists (logged once).
std::string asset_root() {
    static const std::vector<std::string> folders = asset_search_folders(executable_file(), build_tree());
    for (const std::string& folder : folders) {
        if (is_folder(folder)) return std::filesystem::path(folder).parent_path().string();
    }
    static bool reported = false;
    if (!reported) {
        reported = true;
        std::string list;
        std::error_code error;
        for (const std::string& folder : folders) {
            const std::filesystem::path shown = std::filesystem::absolute(folder, error).lexically_normal();
            list += (list.empty() ? "'" : ", '") + (error ? folder : shown.string()) + "'";
        }
        log_error(kAssets, "No asset folder: looked for " + list + ".");
    }
    return {};
}

}  // namespace

std::vector<std::string> asset_search_folders(const std::string& executable, const std::string& build_tree) {
    std::vector<std::string> folders = {"./assets"};
    if (!executable.empty()) {
        const std::filesystem::path bin = std::filesystem::path(executable).parent_path();
        folders.push_back((bin / "assets").string());
        folders.push_back((bin.parent_path() / "share" / "velmora" / "assets").string());
        // An installed copy never reads a checkout, which may have moved on since.
        if (!build_tree.empty() && inside(bin, build_tree))
            folders.push_back((std::filesystem::path(VELMORA_SOURCE_DIR) / "assets").string());
    }
    return folders;
}

std::string asset_path(std::string_view path) {
    if (path.substr(0, 7) != "assets/") return std::string(path);
    const std::string root = asset_root();
    if (root.empty() || root == ".") return std::string(path);
    return (std::filesystem::path(root) / path).string();
}
