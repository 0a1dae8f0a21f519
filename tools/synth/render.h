// Synthesis of a whole arrangement into one stereo buffer: every voice,
// the mix table (levels, sends, ducking under the kick), reverb, echo and a
// sub-sonic high-pass. Loudness and peak control come afterwards (master.h).
#pragma once

#include <cstddef>
#include <vector>

#include "arrangement.h"

namespace synth {

struct StereoBuffer {
    std::vector<float> left, right;
    std::size_t frames() const { return left.size(); }
};

// The mixed piece, arrangement.total_samples frames long.
StereoBuffer render(const Arrangement& arrangement);

}  // namespace synth
