// Music files played by the system: not here. This back end decodes the
// music (music_decode.cpp) and the program feeds the sound stream.
#include "platform/platform.h"

namespace platform {

bool plays_music_files() { return false; }

Track* open_track(const std::string& file, std::string& why) {
    why = "this system does not play '" + file + "' itself";
    return nullptr;
}

// No track is ever open: the rest has nothing to act on.
void run_track(Track*, bool) {}
void seek_track(Track*, double) {}
double track_position(Track*) { return 0.0; }
bool track_ended(Track*) { return false; }
double track_duration(Track*) { return 0.0; }
void close_track(Track*) {}

}  // namespace platform
