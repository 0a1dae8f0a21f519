// File-change notices through inotify: one watch per folder of the tree,
// added for folders made later too, read without blocking. Names are
// reported relative to the watched folder. Limits: a tree deeper than the
// system's watch limit is only partly watched; an overflowing queue drops
// notices (the kernel's IN_Q_OVERFLOW), which reads as nothing changed.
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

#include "platform/platform.h"
#include "platform/watch_common.h"

namespace platform {

struct FolderWatch {
    int descriptor = -1;
    std::string root;
    std::map<int, std::string> folders;  // watch descriptor -> folder relative to root ("" for root)
    ChangedPaths changed;
};

namespace {

constexpr std::uint32_t kEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

// Watches relative (a folder below the root) and every folder below it.
void add_tree(FolderWatch& watch, const std::string& relative) {
    const std::string full = relative.empty() ? watch.root : watch.root + "/" + relative;
    const int added = inotify_add_watch(watch.descriptor, full.c_str(), kEvents | IN_ONLYDIR);
    if (added < 0) return;
    watch.folders[added] = relative;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(full, error))
        if (entry.is_directory(error) && !entry.is_symlink(error))
            add_tree(watch, joined_path(relative, entry.path().filename().string()));
}

// Reads what the kernel has queued into watch.changed; never blocks.
void drain(FolderWatch& watch) {
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = read(watch.descriptor, buffer, sizeof buffer);
        if (got <= 0) return;  // EAGAIN: nothing more now
        for (ssize_t offset = 0; offset < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const auto folder = watch.folders.find(event->wd);
            if (event->mask & IN_IGNORED) {
                if (folder != watch.folders.end()) watch.folders.erase(folder);
                continue;
            }
            if (folder == watch.folders.end() || event->len == 0) continue;
            const std::string path = joined_path(folder->second, event->name);
            if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO))) add_tree(watch, path);
            add_changed_path(watch.changed, path);
        }
    }
}

}  // namespace

FolderWatch* watch_folder(const std::string& folder, std::string& why) {
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        why = "'" + folder + "' is not a folder";
        return nullptr;
    }
    const int descriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor < 0) {
        why = std::strerror(errno);
        return nullptr;
    }
    auto* watch = new FolderWatch;
    watch->descriptor = descriptor;
    watch->root = folder;
    add_tree(*watch, "");
    if (watch->folders.empty()) {
        why = std::strerror(errno);
        close_folder_watch(watch);
        return nullptr;
    }
    return watch;
}

bool next_changed_path(FolderWatch* watch, std::string& path) {
    if (!watch) return false;
    if (watch->changed.empty()) drain(*watch);
    return take_changed_path(watch->changed, path);
}

void close_folder_watch(FolderWatch* watch) {
    if (!watch) return;
    close(watch->descriptor);
    delete watch;
}

}  // namespace platform
