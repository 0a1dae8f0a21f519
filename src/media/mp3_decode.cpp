// MP3 decoding through the platform, as the player and the tools want it.
#include "media/mp3_decode.h"

#include "platform/platform.h"

Mp3DecodeResult decode_mp3(const std::string& path) {
    Mp3DecodeResult result;
    result.path = path;
    platform::Sound sound;
    if (!platform::decode_music(path, sound, result.error)) {
        if (result.error.empty()) result.error = "couldn't decode '" + path + "'";
        return result;
    }
    result.audio.sample_rate = sound.sample_rate;
    result.audio.channels = sound.channels;
    result.audio.samples = std::move(sound.samples);
    return result;
}
