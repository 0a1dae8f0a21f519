// The score: a readable text file that says what the synthesiser plays.
// Definitions (progressions, rhythm patterns, melodies) come first, then one
// block per section naming which parts play what, at which gain. The section
// names and first beats live in their own small file, which the choreography
// reads too; every section of that file has a block in the score.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "harmony.h"

namespace synth {

constexpr int kStepsPerBeat = 4;  // a step is a sixteenth note
constexpr int kBeatsPerBar = 4;
constexpr int kStepsPerBar = kStepsPerBeat * kBeatsPerBar;

// A value that moves linearly from `from` to `to` over a part line's span.
struct Ramp {
    double from = 0.0;
    double to = 0.0;
    // The value at fraction 0..1 of the span.
    double at(double fraction) const { return from + (to - from) * fraction; }
};

struct ChordSpan {
    Chord chord;
    double beats = kBeatsPerBar;
};

struct Progression {
    std::vector<ChordSpan> chords;
    double beats = 0.0;
};

struct MelodyNote {
    int pitch = -1;  // MIDI note; -1 is a rest
    int steps = 0;
    bool slide = false;  // glides into the next note without a new attack
};

struct Melody {
    std::vector<MelodyNote> notes;
    int steps = 0;
};

// "chords NAME [from B] [to B]" inside a section block: the chords there.
struct ChordLine {
    std::string progression;
    double from_beat = 0.0;  // absolute beats
    double to_beat = 0.0;
    int line = 0;
};

// "PART SOURCE GAIN [options]" inside a section block.
struct PartLine {
    std::string part;    // an instrument name: kick, bass, pad, lead...
    std::string source;  // the pattern or melody it plays; "-" for none
    Ramp gain;
    std::optional<Ramp> cutoff;  // hertz, over the span
    int octave = 0;
    double from_beat = 0.0;  // absolute beats, section start by default
    double to_beat = 0.0;    // absolute beats, section end by default
    int line = 0;
};

struct Section {
    std::string name;
    int first_beat = 0;
    int end_beat = 0;
    int transpose = 0;  // semitones for chords and melodies
    std::vector<ChordLine> chords;
    std::vector<PartLine> parts;
};

// One line of the sections file.
struct SectionMark {
    std::string name;
    int first_beat = 0;
};

struct Score {
    double tempo = 0.0;   // beats per minute
    int length_beats = 0;  // where the music ends; the tail rings on after it
    double tail_seconds = 0.0;
    std::string sections_file;
    std::map<std::string, Progression> progressions;
    std::map<std::string, std::string> patterns;  // one character per step
    std::map<std::string, Melody> melodies;
    std::vector<Section> sections;  // in the order of the sections file
};

struct SectionsResult {
    std::vector<SectionMark> sections;
    std::string error;  // "file:line: reason"; empty on success
    bool ok() const { return error.empty(); }
};

struct ScoreResult {
    Score score;
    std::string error;  // "file:line: reason"; empty on success
    bool ok() const { return error.empty(); }
};

// Parses a sections file ("name first_beat" per line, '#' comments); first
// beats must start at 0, rise, and fall on bar lines.
SectionsResult parse_sections(const std::string& text, const std::string& file);
// Reads and parses the sections file at path.
SectionsResult read_sections(const std::string& path);
// Parses score text against the given sections; errors name file and line.
ScoreResult parse_score(const std::string& text, const std::string& file, const std::vector<SectionMark>& sections);
// Reads the score at path and the sections file it names (relative to the score's folder).
ScoreResult read_score(const std::string& path);

}  // namespace synth
