// Pitches and chords of the score: note names ("A4", "C#5", "Bb3") as MIDI
// numbers, chord symbols ("Am", "Fmaj7", "C/E", "Esus4") as a root, the
// intervals above it and a bass note, and the close voicing a pad plays.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace synth {

struct Chord {
    std::string symbol;
    int root = 0;                // pitch class, 0 = C
    std::vector<int> intervals;  // semitones above the root, ascending, starting at 0
    int bass = 0;                // pitch class of the bass note (the root unless "/X" is given)
};

// MIDI number of a note name such as "A4" (69) or "Eb3"; nothing when malformed.
std::optional<int> parse_note(const std::string& name);
// Pitch class of "C", "F#", "Bb"...; nothing when malformed.
std::optional<int> parse_pitch_class(const std::string& name);
// The chord a symbol names; nothing when the root or the quality is unknown.
std::optional<Chord> parse_chord(const std::string& symbol);
// The chord moved by semitones.
Chord transposed(const Chord& chord, int semitones);
// Chord tones (no doubled root) within [low, low + 24), chosen to move as
// little as possible from previous (empty: the lowest close position).
std::vector<int> voice_chord(const Chord& chord, const std::vector<int>& previous, int low);
// The bass note of chord in the octave [low, low + 12).
int bass_note(const Chord& chord, int low);
// Frequency in hertz of a MIDI note (A4 = 69 = 440 Hz), fractional notes allowed.
double note_frequency(double note);

}  // namespace synth
