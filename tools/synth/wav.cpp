// WAV writing with dither.
#include "wav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>

#include "dsp.h"

namespace synth {

namespace {

// Appends value in little-endian order, lowest byte first, keeping only its low bytes bytes; for
// example 16 with bytes 2 gives 0x10 then 0x00.
void put(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

std::string wav_bytes(const StereoBuffer& audio) {
    const auto frames = static_cast<std::uint32_t>(audio.frames());
    // Each frame is two channels of two-byte samples, so four bytes.
    const std::uint32_t data_bytes = frames * 4;
    std::string out;
    out.reserve(44 + data_bytes);
    out += "RIFF";
    // The RIFF size counts everything after this field: the remaining 36 header bytes plus the
    // sample data.
    put(out, 36 + data_bytes, 4);
    out += "WAVEfmt ";
    put(out, 16, 4);
    put(out, 1, 2);  // PCM
    put(out, 2, 2);
    put(out, kSampleRate, 4);
    // Byte rate is the sample rate times the four-byte frame, followed by block align 4 and 16
    // bits per sample.
    put(out, kSampleRate * 4, 4);
    put(out, 4, 2);
    put(out, 16, 2);
    out += "data";
    put(out, data_bytes, 4);
    // A fixed seed makes repeated renders of the same audio produce identical bytes.
    Noise dither(20260101);
    for (std::uint32_t n = 0; n < frames; ++n) {
        for (float value : {audio.left[n], audio.right[n]}) {
            const double triangular = 0.5 * (dither.next() + dither.next());
            const double scaled = std::round(value * 32767.0 + triangular);
            // Clamping before the cast saturates out-of-range samples; going through int16 keeps
            // the two's complement bits, so -1 is written as 0xff 0xff.
            put(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(scaled, -32768.0, 32767.0))), 2);
        }
    }
    return out;
}

bool write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace synth
