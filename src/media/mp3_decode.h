// Whole-file MP3 decoding to 16-bit PCM with libmpg123. The encoder delay and
// padding recorded in a LAME header are removed, so sample 0 of the result is
// sample 0 of what was encoded. Used by the music player and by the tools and
// tests that analyse the soundtrack, so all of them hear the same samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct DecodedAudio {
    int sample_rate = 0;
    int channels = 0;
    std::vector<std::int16_t> samples;  // interleaved, channels per frame

    std::size_t frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
    double seconds() const { return sample_rate > 0 ? static_cast<double>(frames()) / sample_rate : 0.0; }
};

struct Mp3DecodeResult {
    DecodedAudio audio;
    std::string error;  // empty on success; otherwise names the file and the reason
    std::string path;   // the file decoded (where a system that plays files finds it)

    bool ok() const { return error.empty(); }
};

// Decodes every frame of the file at path; a file that cannot be opened, holds
// no MPEG audio or changes its rate or channel count midway gives an error
// naming the file and no audio.
Mp3DecodeResult decode_mp3(const std::string& path);
