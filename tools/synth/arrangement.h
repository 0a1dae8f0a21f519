// The score turned into timed notes: every hit, chord and melody note with
// its start and length in samples. Times are computed from beats directly
// (never accumulated), so beat b starts at round(b * 60 / tempo * rate).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "score.h"

namespace synth {

constexpr int kSampleRate = 44100;

enum class Instrument { kick, snare, clap, hat, open_hat, crash, stab, bass, arp, lead, bell, pad, riser };

// A filter cutoff moving linearly in hertz between two sample times.
struct CutoffRamp {
    bool set = false;
    double from_hz = 0.0, to_hz = 0.0;
    long long from_sample = 0, to_sample = 1;
    // The cutoff at a sample time; fallback when the score sets none.
    double at(long long sample, double fallback) const;
};

struct Note {
    Instrument instrument = Instrument::kick;
    long long start = 0;   // first sample
    long long length = 0;  // samples held (0 for one-shot drums)
    std::vector<int> pitches;          // a chord, or one pitch per glide segment (lead)
    std::vector<long long> pitch_at;   // lead: sample offset from start where each pitch begins
    double amplitude = 1.0;
    double pan = 0.0;  // -1 left .. 1 right
    CutoffRamp cutoff;
    std::uint32_t seed = 0;
};

struct Arrangement {
    double tempo = 0.0;
    long long music_samples = 0;  // up to the score's last beat
    long long total_samples = 0;  // with the tail
    std::vector<Note> notes;      // sorted by start
};

// The sample at which a beat starts.
long long beat_sample(double beat, double tempo);
// Every note of the score, sorted by start.
Arrangement arrange(const Score& score);
// The demo's "assets/sections" text from the arranged score: a comment,
// then "name first_beat" per section in playing order.
std::string sections_text(const Score& score);
// The instrument a part name plays.
Instrument instrument_of(const std::string& part);

}  // namespace synth
