// The system-free part of watching a folder, compiled into both back ends.
#include "platform/watch_common.h"

#include <utility>

namespace platform {

std::string joined_path(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

void add_changed_path(ChangedPaths& changed, const std::string& path) {
    if (changed.empty() || changed.back() != path) changed.push_back(path);
}

bool take_changed_path(ChangedPaths& changed, std::string& path) {
    if (changed.empty()) return false;
    path = std::move(changed.front());
    changed.pop_front();
    return true;
}

}  // namespace platform
