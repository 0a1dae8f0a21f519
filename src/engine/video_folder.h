// The folder live recordings go to. "videos" in the working directory, the
// place a user starting the demo from a shell expects; when the working
// directory cannot take it (an installed copy started from "/" by a
// desktop launcher, or a Windows program in a read-only folder), a folder
// of ours under the user's videos folder instead.
#pragma once

#include <string>

// "videos" when that is a writable folder, or is missing and the working
// directory is writable; else platform::user_recordings_folder()
// ("$XDG_VIDEOS_DIR/velmora" or "$HOME/Videos/velmora"; "Videos\Velmora" in
// the user's profile on Windows); "videos" when the system names none.
// Makes nothing.
std::string capture_directory();
