// Loudness and peak control of the finished mix: integrated loudness after
// ITU-R BS.1770 (K-weighting, 400 ms blocks, absolute and relative gates),
// true peak from 4x oversampling, and a look-ahead limiter that holds the
// true peak under a ceiling while the gain is set for a target loudness.
#pragma once

#include "render.h"

namespace synth {

// Integrated loudness in LUFS; -infinity for silence.
double integrated_loudness(const StereoBuffer& audio);
// The highest absolute value of the signal between and at its samples (linear).
double true_peak(const StereoBuffer& audio);
// The highest absolute sample value (linear).
double sample_peak(const StereoBuffer& audio);

struct MasterTarget {
    double loudness_lufs = -14.0;
    double ceiling_dbtp = -2.5;  // leaves room for the overshoot of MP3 encoding
};

struct MasterReport {
    double gain_db = 0.0;
    double loudness_lufs = 0.0;
    double true_peak_dbtp = 0.0;
};

// Scales and limits audio in place so its loudness meets the target and its
// true peak stays under the ceiling.
MasterReport master(StereoBuffer& audio, const MasterTarget& target);

}  // namespace synth
