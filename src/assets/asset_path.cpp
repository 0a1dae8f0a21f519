// Finding the asset tree from any working directory.
#include "assets/asset_path.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "base/log.h"
#include "base/utf8_path.h"
#include "platform/platform.h"

namespace {

constexpr LogSite kAssets{"assets", 0};

// A file in the executable's folder: the search only uses the folder.
std::string executable_file() {
    const std::string folder = platform::executable_folder();
    return folder.empty() ? folder : utf8_string(utf8_path(folder) / "velmora");
}

bool is_folder(const std::string& folder) {
    std::error_code error;
    return std::filesystem::is_directory(utf8_path(folder), error);
}

const std::vector<std::string>& searched_folders() {
    static const std::vector<std::string> folders =
        asset_search_folders(executable_file(), source_tree_noted_in(platform::executable_folder()));
    return folders;
}

// The folder that holds "assets", without the "assets" part, looked up on
// each call so a working directory that gains an "assets" is seen; empty
// when none of the searched folders exists.
std::string found_root() {
    for (const std::string& folder : searched_folders()) {
        if (is_folder(folder)) return utf8_string(utf8_path(folder).parent_path());
    }
    return {};
}

// found_root(), logging once when there is none.
std::string asset_root() {
    std::string root = found_root();
    static bool reported = false;
    if (root.empty() && !reported) {
        reported = true;
        log_error(kAssets, missing_assets_note());
    }
    return root;
}

}  // namespace

std::vector<std::string> asset_search_folders(const std::string& executable, const std::string& source_tree) {
    std::vector<std::string> folders = {"./assets"};
    if (!executable.empty()) {
        const std::filesystem::path bin = utf8_path(executable).parent_path();
        folders.push_back(utf8_string(bin / "assets"));
        folders.push_back(utf8_string(bin.parent_path() / "share" / "velmora" / "assets"));
        if (!source_tree.empty()) folders.push_back(utf8_string(utf8_path(source_tree) / "assets"));
    }
    return folders;
}

std::string source_tree_noted_in(const std::string& folder) {
    if (folder.empty()) return {};
    std::ifstream note(utf8_path(folder) / "velmora-source-tree.txt");
    std::string tree;
    std::getline(note, tree);
    while (!tree.empty() && (tree.back() == '\r' || tree.back() == ' ')) tree.pop_back();
    return tree;
}

std::string missing_assets_note() {
    if (!found_root().empty()) return {};
    std::string list;
    std::error_code error;
    for (const std::string& folder : searched_folders()) {
        const std::filesystem::path shown = std::filesystem::absolute(utf8_path(folder), error).lexically_normal();
        list += (list.empty() ? "'" : ", '") + (error ? folder : utf8_string(shown)) + "'";
    }
    return "No asset folder: looked for " + list + ".";
}

std::string asset_path(std::string_view path) {
    if (path.substr(0, 7) != "assets/") return std::string(path);
    const std::string root = asset_root();
    if (root.empty() || root == ".") return std::string(path);
    return utf8_string(utf8_path(root) / utf8_path(path));
}
