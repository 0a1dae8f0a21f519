/*
 * Writes 16-bit PCM WAV files with a fixed 44-byte header, and makes MP3s from them by running
 * lame through the shell.
 */
#include "support/audio.h"

#include <fstream>

namespace {

void put(std::ofstream& out, std::uint32_t value, int bytes) {
    // Little-endian, low byte first, as every WAV field is.
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

void write_wav(const std::string& path, int sample_rate, int channels, const std::vector<std::int16_t>& samples) {
    std::ofstream out(path, std::ios::binary);
    const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size counts everything after the first 8 bytes: 36 header bytes plus the data.
    put(out, 36 + data_bytes, 4);
    out.write("WAVEfmt ", 8);
    put(out, 16, 4);
    put(out, 1, 2);  // PCM
    put(out, static_cast<std::uint32_t>(channels), 2);
    put(out, static_cast<std::uint32_t>(sample_rate), 4);
    // Byte rate and block align: stereo at 44100 Hz gives 176400 and 4.
    put(out, static_cast<std::uint32_t>(sample_rate * channels * 2), 4);
    put(out, static_cast<std::uint32_t>(channels * 2), 2);
    put(out, 16, 2);
    out.write("data", 4);
    put(out, data_bytes, 4);
    for (std::int16_t sample : samples) put(out, static_cast<std::uint16_t>(sample), 2);
}

ProcessResult encode_mp3(const std::string& wav, const std::string& mp3, const std::string& options) {
    // The paths are quoted for the shell; options is not, so it can carry several flags.
    return run_command("lame --quiet " + options + " '" + wav + "' '" + mp3 + "'");
}
