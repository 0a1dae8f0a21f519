// Reverb and echo. The reverb's delay lengths are mutually prime-ish sample
// counts at 44.1 kHz, the right channel's a little longer for width.
#include "effects.h"

#include <algorithm>
#include <cmath>

namespace synth {

namespace {

constexpr std::array<int, 8> kCombLengths = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr std::array<int, 4> kAllpassLengths = {556, 441, 341, 225};
constexpr int kStereoSpread = 23;
// The eight comb outputs are summed with feedback, so the mono input is scaled down before it
// enters them.
constexpr float kInputGain = 0.015f;

}  // namespace

// Returns the sample written line.size() calls ago. store is a one-pole lowpass of that output
// (damping 0.2 gives store = 0.8 * out + 0.2 * store), and the filtered value times feedback goes
// back into the line with the new input.
float Reverb::Comb::run(float in, float feedback, float damping) {
    const float out = line[index];
    store = out * (1.0f - damping) + store * damping;
    line[index] = in + store * feedback;
    if (++index == line.size()) index = 0;
    return out;
}

// Writes in plus half the delayed sample and returns the delayed sample minus in, so the line
// recirculates half of what comes out of it.
float Reverb::Allpass::run(float in) {
    const float delayed = line[index];
    line[index] = in + delayed * 0.5f;
    if (++index == line.size()) index = 0;
    return delayed - in;
}

// The predelay line has at least one sample so its index can wrap; 0.02 s at 44100 Hz gives 882
// samples.
Reverb::Reverb(double sample_rate, double room, double damping, double predelay_seconds)
    : predelay_(static_cast<std::size_t>(std::max(1.0, predelay_seconds * sample_rate))),
      feedback_(static_cast<float>(room)), damping_(static_cast<float>(damping)) {
    for (std::size_t i = 0; i < kCombLengths.size(); ++i) {
        combs_left_[i].line.assign(kCombLengths[i], 0.0f);
        combs_right_[i].line.assign(kCombLengths[i] + kStereoSpread, 0.0f);
    }
    for (std::size_t i = 0; i < kAllpassLengths.size(); ++i) {
        allpasses_left_[i].line.assign(kAllpassLengths[i], 0.0f);
        allpasses_right_[i].line.assign(kAllpassLengths[i] + kStereoSpread, 0.0f);
    }
    // Keep mud and fizz out of the tail.
    high_.set(220.0, 0.7, sample_rate);
    low_.set(7500.0, 0.7, sample_rate);
}

void Reverb::process(const float* in_left, const float* in_right, float* out_left, float* out_right, int frames) {
    for (int i = 0; i < frames; ++i) {
        // Reading before writing delays the mono input by exactly the line length.
        const float delayed = predelay_[predelay_index_];
        predelay_[predelay_index_] = 0.5f * (in_left[i] + in_right[i]);
        if (++predelay_index_ == predelay_.size()) predelay_index_ = 0;
        const float input = static_cast<float>(low_.lowpass(high_.highpass(delayed))) * kInputGain;
        float left = 0.0f, right = 0.0f;
        // Both channels get the same input; only the 23-sample longer right lines make them
        // differ.
        for (std::size_t c = 0; c < kCombLengths.size(); ++c) {
            left += combs_left_[c].run(input, feedback_, damping_);
            right += combs_right_[c].run(input, feedback_, damping_);
        }
        for (std::size_t a = 0; a < kAllpassLengths.size(); ++a) {
            left = allpasses_left_[a].run(left);
            right = allpasses_right_[a].run(right);
        }
        out_left[i] = left;
        out_right[i] = right;
    }
}

// Each side's line is the rounded delay in samples; 0.25 s at 44100 Hz gives 11025.
PingPongDelay::PingPongDelay(double sample_rate, double delay_seconds, double feedback)
    : left_(static_cast<std::size_t>(std::lround(delay_seconds * sample_rate)), 0.0f),
      right_(left_.size(), 0.0f), feedback_(feedback) {
    for (Svf* filter : {&tone_left_, &tone_right_}) filter->set(3200.0, 0.7, sample_rate);
    for (Svf* filter : {&low_cut_left_, &low_cut_right_}) filter->set(280.0, 0.7, sample_rate);
}

void PingPongDelay::process(const float* in_left, const float* in_right, float* out_left, float* out_right, int frames) {
    for (int i = 0; i < frames; ++i) {
        const double echo_left = left_[index_];
        const double echo_right = right_[index_];
        // The input enters on the left; each echo crosses to the other side.
        const double mono = 0.5 * (in_left[i] + in_right[i]);
        // With D the line length, a sound entering at sample t comes out left at t + D, right at t
        // + 2D scaled by feedback, and left again at t + 3D scaled by feedback squared. It is
        // filtered on every pass.
        left_[index_] = static_cast<float>(low_cut_left_.highpass(tone_left_.lowpass(mono + echo_right * feedback_)));
        right_[index_] = static_cast<float>(low_cut_right_.highpass(tone_right_.lowpass(echo_left * feedback_)));
        if (++index_ == left_.size()) index_ = 0;
        // The outputs carry only the echoes; the dry input is not passed through.
        out_left[i] = static_cast<float>(echo_left);
        out_right[i] = static_cast<float>(echo_right);
    }
}

}  // namespace synth
