// Music decoded as it plays, on Windows: the system plays the demo's track
// itself (track.cpp), so a stream is only asked for by tests and tools; it
// decodes the whole file once and hands out its frames.
#include <algorithm>
#include <cstring>

#include "platform/platform.h"

struct platform::MusicStream {
    Sound sound;
};

namespace platform {

MusicStream* open_music_stream(const std::string& file, MusicStreamFormat& format, std::string& error) {
    format = {};
    auto* stream = new MusicStream;
    if (!decode_music(file, stream->sound, error)) {
        delete stream;
        return nullptr;
    }
    format.sample_rate = stream->sound.sample_rate;
    format.channels = stream->sound.channels;
    format.frames = static_cast<long long>(stream->sound.samples.size()) / std::max(stream->sound.channels, 1);
    return stream;
}

std::size_t read_music_stream(MusicStream* stream, long long first, std::int16_t* out, std::size_t frames) {
    if (stream == nullptr || first < 0 || stream->sound.channels <= 0) return 0;
    const auto channels = static_cast<std::size_t>(stream->sound.channels);
    const auto total = static_cast<long long>(stream->sound.samples.size() / channels);
    const auto count = static_cast<std::size_t>(std::clamp(total - first, 0LL, static_cast<long long>(frames)));
    std::memcpy(out, stream->sound.samples.data() + static_cast<std::size_t>(first) * channels,
                count * channels * sizeof(std::int16_t));
    return count;
}

void close_music_stream(MusicStream* stream) { delete stream; }

}  // namespace platform
