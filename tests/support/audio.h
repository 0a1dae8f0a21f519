// Making real MP3 files in tests: 16-bit WAV written here, encoded by lame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/process.h"

// Writes interleaved 16-bit samples as a PCM WAV file.
void write_wav(const std::string& path, int sample_rate, int channels, const std::vector<std::int16_t>& samples);
// Runs "lame options wav mp3"; exit code 0 when the MP3 was written.
ProcessResult encode_mp3(const std::string& wav, const std::string& mp3, const std::string& options);
