// The rendered piece as a 16-bit PCM WAV file, with a fixed-seed triangular
// dither so two renders of the same score give the same bytes.
#pragma once

#include <string>

#include "render.h"

namespace synth {

// The complete WAV file (header and samples) for audio at 44.1 kHz stereo.
std::string wav_bytes(const StereoBuffer& audio);
// Writes bytes to path; false when the file cannot be written.
bool write_bytes(const std::string& path, const std::string& bytes);

}  // namespace synth
