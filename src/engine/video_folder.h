// The folder live recordings go to. "videos" in the working directory, the
// place a user starting the demo from a shell expects; when the working
// directory cannot take it (an installed copy started from "/" by a
// desktop launcher), "velmora" under the user's videos folder instead.
#pragma once

#include <string>

// "videos" when that is a writable folder, or is missing and the working
// directory is writable; else "$XDG_VIDEOS_DIR/velmora" when that variable
// holds an absolute path, else "$HOME/Videos/velmora"; "videos" when
// neither variable is set. Makes nothing.
std::string capture_directory();
