// The sound stream on Windows: not offered. DirectShow plays the music
// from its file (track.cpp), which is all the program asks of the sound
// device here; nothing else feeds decoded sound to it.
#include "platform/platform.h"

namespace platform {

AudioStream* open_audio_stream(int, int, AudioDevice, AudioFill, AudioLost, std::string& why) {
    why = "this Windows build plays music files through DirectShow and has no sound stream to feed";
    return nullptr;
}

void run_audio_stream(AudioStream*, bool) {}

// No stream is ever opened: nothing to close.
void close_audio_stream(AudioStream*) {}

}  // namespace platform
