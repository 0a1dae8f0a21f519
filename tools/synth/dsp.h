// Small signal-processing parts the instruments are built from: a seeded
// noise source, band-limited oscillators, a state-variable filter and
// envelopes. Everything is deterministic: the same seed gives the same samples.
#pragma once

#include <cmath>
#include <cstdint>

namespace synth {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// White noise in [-1, 1) from a 64-bit xorshift generator.
class Noise {
public:
    explicit Noise(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {
        if (state_ == 0) state_ = 1;
    }
    double next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return static_cast<double>(state_ >> 11) * (2.0 / 9007199254740992.0) - 1.0;
    }

private:
    std::uint64_t state_;
};

// The polynomial correction that removes most aliasing from a step at phase 0.
inline double poly_blep(double phase, double increment) {
    if (phase < increment) {
        const double t = phase / increment;
        return t + t - t * t - 1.0;
    }
    if (phase > 1.0 - increment) {
        const double t = (phase - 1.0) / increment;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// Band-limited sawtooth and square; phase in cycles [0, 1).
struct Oscillator {
    double phase = 0.0;

    double saw(double increment) {
        const double out = 2.0 * phase - 1.0 - poly_blep(phase, increment);
        advance(increment);
        return out;
    }
    double square(double increment) {
        double out = phase < 0.5 ? 1.0 : -1.0;
        out += poly_blep(phase, increment);
        double shifted = phase + 0.5;
        if (shifted >= 1.0) shifted -= 1.0;
        out -= poly_blep(shifted, increment);
        advance(increment);
        return out;
    }
    double sine(double increment) {
        const double out = std::sin(kTwoPi * phase);
        advance(increment);
        return out;
    }
    void advance(double increment) {
        phase += increment;
        phase -= std::floor(phase);
    }
};

// Trapezoidal state-variable filter (one sample in, low/band/high out).
class Svf {
public:
    void set(double cutoff_hz, double q, double sample_rate) {
        const double limited = std::fmin(std::fmax(cutoff_hz, 10.0), sample_rate * 0.45);
        g_ = std::tan(kPi * limited / sample_rate);
        k_ = 1.0 / q;
        a1_ = 1.0 / (1.0 + g_ * (g_ + k_));
    }
    void process(double in) {
        const double v3 = in - ic2_;
        const double v1 = a1_ * ic1_ + g_ * a1_ * v3;
        const double v2 = ic2_ + g_ * v1;
        ic1_ = 2.0 * v1 - ic1_;
        ic2_ = 2.0 * v2 - ic2_;
        low_ = v2;
        band_ = v1;
        high_ = in - k_ * v1 - v2;
    }
    double low() const { return low_; }
    double band() const { return band_; }
    double high() const { return high_; }
    double lowpass(double in) { return process(in), low_; }
    double bandpass(double in) { return process(in), band_; }
    double highpass(double in) { return process(in), high_; }

private:
    double g_ = 0.0, k_ = 1.0, a1_ = 1.0;
    double ic1_ = 0.0, ic2_ = 0.0;
    double low_ = 0.0, band_ = 0.0, high_ = 0.0;
};

// The shape of an attack-decay-sustain-release envelope, in seconds; sustain is a level.
struct Adsr {
    double attack = 0.005, decay = 0.2, sustain = 0.7, release = 0.2;

    // After this time, gate seconds after the start, the level stays below -60 dB.
    double end(double gate) const { return gate + 6.9 * release; }
};

// An Adsr run sample by sample: linear attack, exponential decay towards the
// sustain level while held, exponential release from wherever the gate closes.
class Envelope {
public:
    Envelope(const Adsr& shape, double gate_seconds, double rate)
        : attack_samples_(std::fmax(1.0, shape.attack * rate)),
          gate_samples_(static_cast<long long>(gate_seconds * rate)),
          sustain_(shape.sustain),
          decay_(std::exp(-1.0 / (shape.decay * rate))),
          release_(std::exp(-1.0 / (shape.release * rate))) {}

    double next() {
        double out = 0.0;
        if (n_ >= gate_samples_) {
            if (n_ == gate_samples_) level_ = current_;
            out = level_;
            level_ *= release_;
        } else if (n_ < attack_samples_) {
            out = static_cast<double>(n_) / attack_samples_;
        } else {
            out = sustain_ + above_sustain_ * (1.0 - sustain_);
            above_sustain_ *= decay_;
        }
        current_ = out;
        ++n_;
        return out;
    }

private:
    double attack_samples_;
    long long gate_samples_;
    double sustain_, decay_, release_;
    long long n_ = 0;
    double above_sustain_ = 1.0;
    double current_ = 0.0, level_ = 0.0;
};

// exp(-t / seconds) for t = 0, 1, 2... samples, by repeated multiplication.
class Decay {
public:
    Decay(double seconds, double rate) : factor_(std::exp(-1.0 / (seconds * rate))) {}
    double next() {
        const double out = value_;
        value_ *= factor_;
        return out;
    }

private:
    double factor_;
    double value_ = 1.0;
};

// Constant-power pan gains for -1 (left) .. 1 (right).
inline void pan_gains(double pan, double& left, double& right) {
    const double angle = (pan + 1.0) * kPi * 0.25;
    left = std::cos(angle) * std::sqrt(2.0);
    right = std::sin(angle) * std::sqrt(2.0);
}

}  // namespace synth
