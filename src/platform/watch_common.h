// What both folder-watch back ends (platform/sdl/watch.cpp and
// platform/win32/watch.cpp) do alike, whatever the system: paths relative
// to the watched folder and the queue of changed paths they hand out.
#pragma once

#include <deque>
#include <string>

namespace platform {

// Changed paths not yet handed out, oldest first.
using ChangedPaths = std::deque<std::string>;

// name inside folder, relative to the watched folder with "/"; folder is ""
// for the watched folder itself.
std::string joined_path(const std::string& folder, const std::string& name);
// Queues path unless it is the one queued last: a single save often brings
// several notices for the same file in a row.
void add_changed_path(ChangedPaths& changed, const std::string& path);
// Moves the oldest queued path into path; false when none is queued.
bool take_changed_path(ChangedPaths& changed, std::string& path);

}  // namespace platform
