// Instrument voices. Levels here are each instrument's own; the mix table in
// the renderer balances them against each other.
#include "voices.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "dsp.h"

namespace synth {

namespace {

constexpr double kRate = kSampleRate;

// Common bookkeeping: time since the note started and the pan gains.
class TimedVoice : public Voice {
public:
    // The lifetime is fixed here in samples, seconds_long times the rate; render produces nothing
    // past it.
    explicit TimedVoice(const Note& note, double seconds_long)
        : note_(note), end_sample_(static_cast<long long>(seconds_long * kRate)) {
        pan_gains(note.pan, pan_left_, pan_right_);
    }

    // Adds into the caller's buffers, so they must be cleared first; each frame asks sample for
    // unit-level output at the note's own time and applies pan and amplitude here. It returns
    // false on the call that reaches the lifetime, possibly after filling only part of frames.
    bool render(float* left, float* right, int frames) final {
        for (int i = 0; i < frames && n_ < end_sample_; ++i, ++n_) {
            double l = 0.0, r = 0.0;
            sample(static_cast<double>(n_) / kRate, l, r);
            left[i] += static_cast<float>(l * pan_left_ * note_.amplitude);
            right[i] += static_cast<float>(r * pan_right_ * note_.amplitude);
        }
        return n_ < end_sample_;
    }

protected:
    virtual void sample(double t, double& left, double& right) = 0;
    // note_.length is in samples, so this is the note's held length in seconds, from which
    // envelopes release.
    double gate() const { return static_cast<double>(note_.length) / kRate; }
    // Passes the absolute sample, note start plus samples rendered, with the voice's own default
    // as the fallback.
    double cutoff(double fallback) const { return note_.cutoff.at(note_.start + n_, fallback); }

    Note note_;
    // Samples rendered so far; subclasses test (n_ & 7) == 0 to retune filters once every 8
    // samples rather than on each.
    long long n_ = 0;

private:
    long long end_sample_;
    double pan_left_ = 1.0, pan_right_ = 1.0;
};

// Lasts 0.9 s. The sine's frequency is 47 Hz plus two decaying sweeps scaled by 125 and 18, and
// the body keeps full level for 18 ms before body_ shapes it. tanh drives body plus click, and
// dividing by tanh(1.7) maps an input of 1 back to 1.
class Kick : public TimedVoice {
public:
    explicit Kick(const Note& note) : TimedVoice(note, 0.9), noise_(note.seed) { click_filter_.set(2500.0, 0.7, kRate); }

    void sample(double t, double& left, double& right) override {
        const double frequency = 47.0 + 125.0 * sweep_.next() + 18.0 * slow_sweep_.next();
        const double body = std::sin(kTwoPi * phase_) * (t < 0.018 ? 1.0 : body_.next());
        phase_ += frequency / kRate;
        const double click = click_filter_.highpass(noise_.next()) * click_.next() * 0.45;
        left = right = std::tanh(1.7 * (body + click)) / std::tanh(1.7);
    }

private:
    double phase_ = 0.0;
    Noise noise_;
    Svf click_filter_;
    Decay sweep_{0.028, kRate}, slow_sweep_{0.2, kRate}, body_{0.30, kRate}, click_{0.0016, kRate};
};

// Two sines, 188 Hz raised by a short decaying sweep and a partial at 1.77 times it, plus noise
// band-limited by a 1400 Hz high-pass then a 9000 Hz low-pass; the phase is wrapped to 0..1.
class Snare : public TimedVoice {
public:
    explicit Snare(const Note& note) : TimedVoice(note, 0.8), noise_(note.seed) {
        high_.set(1400.0, 0.7, kRate);
        low_.set(9000.0, 0.7, kRate);
    }

    void sample(double, double& left, double& right) override {
        const double frequency = 188.0 * (1.0 + 0.5 * sweep_.next());
        const double tone = std::sin(kTwoPi * phase_) * body_.next() * 0.6 + std::sin(kTwoPi * phase_ * 1.77) * ring_.next() * 0.25;
        phase_ += frequency / kRate;
        phase_ -= std::floor(phase_);
        const double hiss = low_.lowpass(high_.highpass(noise_.next())) * hiss_.next() * 0.9;
        left = right = tone + hiss;
    }

private:
    double phase_ = 0.0;
    Noise noise_;
    Svf high_, low_;
    Decay sweep_{0.012, kRate}, body_{0.075, kRate}, ring_{0.04, kRate}, hiss_{0.14, kRate};
};

class Clap : public TimedVoice {
public:
    // Separate seeds and filters per side make the bursts differ left and right.
    explicit Clap(const Note& note) : TimedVoice(note, 0.9), noise_left_(note.seed), noise_right_(note.seed + 77) {
        for (Svf* filter : {&band_left_, &band_right_}) filter->set(1250.0, 1.3, kRate);
    }

    void sample(double t, double& left, double& right) override {
        // Three quick bursts, then the room's longer tail.
        double envelope = 0.0;
        // Each burst adds an exponential with a 3.5 ms time constant from its own start: 9.5 ms
        // in, the first has fallen to about exp(-2.7), 0.07, and the second adds 1.
        for (double burst : {0.0, 0.0095, 0.019})
            if (t >= burst) envelope += std::exp(-(t - burst) / 0.0035);
        // The tail joins only from 28 ms, after the third burst.
        if (t >= 0.028) envelope += 0.95 * tail_.next();
        left = band_left_.bandpass(noise_left_.next()) * envelope * 1.6;
        right = band_right_.bandpass(noise_right_.next()) * envelope * 1.6;
    }

private:
    Noise noise_left_, noise_right_;
    Svf band_left_, band_right_;
    Decay tail_{0.12, kRate};
};

// Closed and open hats and the crash: noise and a cluster of square waves, high-passed.
class Metal : public TimedVoice {
public:
    // Lives seven decay times: with make_voice's values 0.28 s for the closed hat, 1.82 s for the
    // open hat and 8.4 s for the crash.
    Metal(const Note& note, double decay, double high_hz, double brightness)
        : TimedVoice(note, 7.0 * decay), noise_left_(note.seed), noise_right_(note.seed + 91), decay_(decay, kRate) {
        static constexpr std::array<double, 6> kRatios = {1.0, 1.4826, 1.8003, 2.5462, 2.6303, 3.8968};
        // Increments are cycles per sample; brightness scales all six together, so the crash's 2.3
        // puts its lowest square at 759 Hz.
        for (std::size_t i = 0; i < kRatios.size(); ++i) increments_[i] = kRatios[i] * 330.0 * brightness / kRate;
        for (Svf* filter : {&high_left_, &high_right_}) filter->set(high_hz, 0.8, kRate);
        // The squares pass a band-pass above high_hz before noise is added, and the sum is then
        // high-passed at high_hz.
        for (Svf* filter : {&tone_left_, &tone_right_}) filter->set(high_hz * 1.35, 0.9, kRate);
    }

    void sample(double t, double& left, double& right) override {
        double metal = 0.0;
        for (std::size_t i = 0; i < increments_.size(); ++i) metal += oscillators_[i].square(increments_[i]);
        metal /= 6.0;
        // A 0.7 ms linear rise multiplies decay_, so the envelope starts at 0.
        const double envelope = std::min(1.0, t / 0.0007) * decay_.next();
        left = high_left_.highpass(0.55 * noise_left_.next() + tone_left_.bandpass(metal)) * envelope;
        right = high_right_.highpass(0.55 * noise_right_.next() + tone_right_.bandpass(metal)) * envelope;
    }

private:
    std::array<Oscillator, 6> oscillators_{};
    std::array<double, 6> increments_{};
    Noise noise_left_, noise_right_;
    Svf high_left_, high_right_, tone_left_, tone_right_;
    Decay decay_;
};

class Bass : public TimedVoice {
public:
    // Only the first pitch is played; the lifetime is whatever kShape.end gives for the held
    // length.
    explicit Bass(const Note& note)
        : TimedVoice(note, kShape.end(static_cast<double>(note.length) / kRate)),
          increment_(note_frequency(note.pitches.front()) / kRate), envelope_(kShape, gate(), kRate) {}

    void sample(double, double& left, double& right) override {
        const double tone = 0.55 * saw_.saw(increment_) + 0.2 * square_.square(increment_) + 0.6 * sub_.sine(increment_);
        const double sweep = sweep_.next();
        // Every 8 samples both cascaded low-passes are retuned to the cutoff, 380 Hz by default,
        // raised up to 5.5 times by the sweep.
        if ((n_ & 7) == 0)
            for (Svf* filter : {&first_, &second_}) filter->set(cutoff(380.0) * (1.0 + 4.5 * sweep), 0.85, kRate);
        const double filtered = second_.lowpass(first_.lowpass(tone));
        left = right = std::tanh(1.4 * filtered * envelope_.next());
    }

private:
    static constexpr Adsr kShape{0.003, 0.25, 0.7, 0.035};
    double increment_;
    Envelope envelope_;
    Decay sweep_{0.07, kRate};
    Oscillator saw_, square_, sub_;
    Svf first_, second_;
};

// Saw voices per pitch, spread left and right: pad and stab. The centre saw
// of each pitch is shared by both sides.
class SawChord : public TimedVoice {
public:
    SawChord(const Note& note, Adsr shape, double default_cutoff, double filter_boost, double boost_time)
        : TimedVoice(note, shape.end(static_cast<double>(note.length) / kRate)), envelope_(shape, gate(), kRate),
          default_cutoff_(default_cutoff), filter_boost_(filter_boost), boost_(boost_time, kRate) {
        // Seeding from the note gives the same start phases every time that note is rendered.
        Noise start(note.seed);
        for (int pitch : note.pitches) {
            // Five saws per pitch in a fixed order, centre, two for the left and two for the
            // right; sample reads them in groups of five, so this order is the layout it relies
            // on.
            for (double detune : {0.0, -0.13, 0.07, -0.07, 0.13})
                saws_.push_back({note_frequency(pitch + detune) / kRate, Oscillator{0.5 + 0.5 * start.next()}});
        }
        // Each side sums three saws per pitch, so the level falls with the square root of that
        // count: three pitches give 1/3.
        scale_ = 1.0 / std::sqrt(static_cast<double>(note.pitches.size()) * 3.0);
    }

    void sample(double t, double& left, double& right) override {
        double centre = 0.0, l = 0.0, r = 0.0;
        for (std::size_t i = 0; i < saws_.size(); i += 5) {
            centre += saws_[i].oscillator.saw(saws_[i].increment);
            l += saws_[i + 1].oscillator.saw(saws_[i + 1].increment) + saws_[i + 2].oscillator.saw(saws_[i + 2].increment);
            r += saws_[i + 3].oscillator.saw(saws_[i + 3].increment) + saws_[i + 4].oscillator.saw(saws_[i + 4].increment);
        }
        const double boost = boost_.next();
        if ((n_ & 7) == 0) {
            // A slow drift of the cutoff keeps long chords alive.
            const double drift = 1.0 + 0.12 * std::sin(kTwoPi * 0.23 * (t + note_.start / kRate));
            // make_voice gives the stab a boost of 2.5 decaying over 50 ms; the pad's boost is 0,
            // leaving only the drift.
            const double hz = cutoff(default_cutoff_) * drift * (1.0 + filter_boost_ * boost);
            for (Svf* filter : {&filter_left_, &filter_right_}) filter->set(hz, 0.75, kRate);
        }
        const double level = envelope_.next() * scale_;
        left = filter_left_.lowpass(centre + l) * level;
        right = filter_right_.lowpass(centre + r) * level;
    }

private:
    struct Saw {
        double increment;
        Oscillator oscillator;
    };
    Envelope envelope_;
    double default_cutoff_, filter_boost_;
    Decay boost_;
    std::vector<Saw> saws_;
    Svf filter_left_, filter_right_;
    double scale_ = 1.0;
};

class Pluck : public TimedVoice {
public:
    // Rings 0.2 s past the envelope's end. The shape's sustain is 0, so the note fades during
    // decay even while held.
    explicit Pluck(const Note& note)
        : TimedVoice(note, kShape.end(static_cast<double>(note.length) / kRate) + 0.2),
          increment_(note_frequency(note.pitches.front()) / kRate), envelope_(kShape, gate(), kRate) {}

    void sample(double, double& left, double& right) override {
        const double tone = 0.6 * saw_.saw(increment_) + 0.4 * square_.square(increment_ * 1.003);
        const double sweep = sweep_.next();
        // Default cutoff 2000 Hz, raised up to 3.5 times by the sweep and retuned every 8 samples.
        if ((n_ & 7) == 0) filter_.set(cutoff(2000.0) * (1.0 + 2.5 * sweep), 1.1, kRate);
        left = right = filter_.lowpass(tone) * envelope_.next();
    }

private:
    static constexpr Adsr kShape{0.001, 0.16, 0.0, 0.06};
    double increment_;
    Envelope envelope_;
    Decay sweep_{0.045, kRate};
    Oscillator saw_, square_;
    Svf filter_;
};

// A monophonic lead whose pitch glides between tied notes, with delayed vibrato.
class Lead : public TimedVoice {
public:
    // pitch_ starts on the first pitch, so the first note does not glide in.
    explicit Lead(const Note& note)
        : TimedVoice(note, kShape.end(static_cast<double>(note.length) / kRate)), pitch_(note.pitches.front()),
          envelope_(kShape, gate(), kRate) {}

    void sample(double t, double& left, double& right) override {
        // pitch_at holds the sample, counted from the note start, where each later pitch begins;
        // passing it moves to the next segment and restarts the vibrato delay and filter bloom
        // from now.
        while (segment_ + 1 < note_.pitch_at.size() && n_ >= note_.pitch_at[segment_ + 1]) {
            ++segment_;
            segment_start_ = t;
        }
        if ((n_ & 7) == 0) {
            const double target = note_.pitches[segment_];
            // Each update moves kGlide of the remaining distance, so a tied note approaches its
            // pitch exponentially instead of jumping.
            pitch_ += (target - pitch_) * kGlide;
            const double since = t - segment_start_;
            // Vibrato of 0.16 semitone at 5.4 Hz fades in between 0.25 s and 0.55 s into each
            // segment; before 0.25 s the clamp gives 0.
            const double vibrato = 0.16 * std::clamp((since - 0.25) / 0.3, 0.0, 1.0) * std::sin(kTwoPi * 5.4 * t);
            increment_ = note_frequency(pitch_ + vibrato) / kRate;
            for (Svf* filter : {&filter_left_, &filter_right_})
                filter->set(cutoff(3200.0) * (1.0 + 1.2 * std::exp(-since / 0.12)), 0.9, kRate);
        }
        // Two saws detuned 0.46% either way lean to opposite sides, and a square an octave down is
        // shared by both.
        const double a = saw_a_.saw(increment_ * 1.0046);
        const double b = saw_b_.saw(increment_ * 0.9954);
        const double low = square_.square(increment_ * 0.5) * 0.25;
        const double level = envelope_.next() * 0.6;
        left = filter_left_.lowpass(0.8 * a + 0.35 * b + low) * level;
        right = filter_right_.lowpass(0.35 * a + 0.8 * b + low) * level;
    }

private:
    static constexpr Adsr kShape{0.012, 0.45, 0.78, 0.22};
    // The glide's step towards the target pitch per 8 samples: a 28 ms time constant.
    static inline const double kGlide = 1.0 - std::exp(-8.0 / (0.028 * kRate));
    double pitch_;
    double increment_ = 0.0;
    std::size_t segment_ = 0;
    double segment_start_ = 0.0;
    Envelope envelope_;
    Oscillator saw_a_, saw_b_, square_;
    Svf filter_left_, filter_right_;
};

// Two-operator FM bell.
class Bell : public TimedVoice {
public:
    // Lasts the held length plus 3.5 s for the ring.
    explicit Bell(const Note& note)
        : TimedVoice(note, static_cast<double>(note.length) / kRate + 3.5), frequency_(note_frequency(note.pitches.front())) {}

    void sample(double t, double& left, double& right) override {
        // The modulation index is 0.3 plus 2.2 times brightness_, with the modulator at 3.5 times
        // the carrier.
        const double index = 2.2 * brightness_.next() + 0.3;
        const double modulator = std::sin(kTwoPi * modulator_phase_);
        const double out = std::sin(kTwoPi * carrier_phase_ + index * modulator);
        carrier_phase_ += frequency_ / kRate;
        modulator_phase_ += 3.5 * frequency_ / kRate;
        carrier_phase_ -= std::floor(carrier_phase_);
        modulator_phase_ -= std::floor(modulator_phase_);
        const double attack = std::min(1.0, t / 0.002);
        // Held at 1 until gate, then release_ fades it, while ring_ decays throughout on top.
        const double held = t < gate() ? 1.0 : release_.next();
        left = right = out * attack * held * ring_.next() * 0.8;
    }

private:
    double frequency_;
    double carrier_phase_ = 0.0, modulator_phase_ = 0.0;
    Decay brightness_{0.35, kRate}, ring_{1.4, kRate}, release_{0.5, kRate};
};

// Noise swept upwards through a band-pass, swelling to the end of the note.
class Riser : public TimedVoice {
public:
    explicit Riser(const Note& note)
        : TimedVoice(note, static_cast<double>(note.length) / kRate), noise_left_(note.seed), noise_right_(note.seed + 5) {}

    void sample(double t, double& left, double& right) override {
        // Progress runs 0..1 over the held length; the 1 ms floor avoids dividing by 0 for a
        // zero-length note.
        const double progress = t / std::max(gate(), 1e-3);
        // The band-pass centre climbs from 250 Hz to 7500 Hz: halfway it is 250 × √30, about 1369
        // Hz.
        if ((n_ & 7) == 0)
            for (Svf* filter : {&band_left_, &band_right_}) filter->set(250.0 * std::pow(30.0, progress), 2.2, kRate);
        // fade falls to 0 over the last 20 ms so the note ends silent.
        const double fade = std::min(1.0, (gate() - t) / 0.02);
        // Squaring progress makes the swell late: halfway the level is 0.25 × 1.8 = 0.45.
        const double level = progress * progress * fade * 1.8;
        left = band_left_.bandpass(noise_left_.next()) * level;
        right = band_right_.bandpass(noise_right_.next()) * level;
    }

private:
    Noise noise_left_, noise_right_;
    Svf band_left_, band_right_;
};

}  // namespace

// Hats and crash share Metal, stab and pad share SawChord, each with its own settings; a value
// outside the listed instruments gives null.
std::unique_ptr<Voice> make_voice(const Note& note) {
    switch (note.instrument) {
    case Instrument::kick: return std::make_unique<Kick>(note);
    case Instrument::snare: return std::make_unique<Snare>(note);
    case Instrument::clap: return std::make_unique<Clap>(note);
    case Instrument::hat: return std::make_unique<Metal>(note, 0.04, 7000.0, 1.0);
    case Instrument::open_hat: return std::make_unique<Metal>(note, 0.26, 6500.0, 1.0);
    case Instrument::crash: return std::make_unique<Metal>(note, 1.2, 4200.0, 2.3);
    case Instrument::stab: return std::make_unique<SawChord>(note, Adsr{0.003, 0.22, 0.25, 0.12}, 2200.0, 2.5, 0.05);
    case Instrument::pad: return std::make_unique<SawChord>(note, Adsr{0.4, 1.2, 0.8, 0.9}, 1800.0, 0.0, 1.0);
    case Instrument::bass: return std::make_unique<Bass>(note);
    case Instrument::arp: return std::make_unique<Pluck>(note);
    case Instrument::lead: return std::make_unique<Lead>(note);
    case Instrument::bell: return std::make_unique<Bell>(note);
    case Instrument::riser: return std::make_unique<Riser>(note);
    }
    return nullptr;
}

}  // namespace synth
