// Note names, chord symbols and voice leading.
#include "harmony.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace synth {

namespace {

// Reads a pitch class at the start of text; returns the characters used (0: none).
std::size_t read_pitch_class(const std::string& text, int& pitch_class) {
    // Indexed by letter minus 'A'. Only uppercase A to G count as letters, and a following '#' or
    // lowercase 'b' raises or lowers the class by one.
    static const int natural[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (text.empty() || text[0] < 'A' || text[0] > 'G') return 0;
    pitch_class = natural[text[0] - 'A'];
    std::size_t used = 1;
    if (text.size() > 1 && (text[1] == '#' || text[1] == 'b')) {
        pitch_class += text[1] == '#' ? 1 : -1;
        used = 2;
    }
    // Wraps accidentals past the octave: Cb gives -1 and becomes 11, B# gives 12 and becomes 0.
    pitch_class = (pitch_class + 12) % 12;
    return used;
}

// Quality keys are the exact text between the root and any slash, and the empty key is a major
// triad. The table is built once, on the first call.
const std::map<std::string, std::vector<int>>& qualities() {
    static const std::map<std::string, std::vector<int>> table = {
        {"", {0, 4, 7}},           {"m", {0, 3, 7}},         {"7", {0, 4, 7, 10}},    {"maj7", {0, 4, 7, 11}},
        {"m7", {0, 3, 7, 10}},     {"sus2", {0, 2, 7}},      {"sus4", {0, 5, 7}},     {"add9", {0, 2, 4, 7}},
        {"madd9", {0, 2, 3, 7}},   {"m9", {0, 3, 7, 10, 14}}, {"maj9", {0, 4, 7, 11, 14}}, {"6", {0, 4, 7, 9}},
        {"m6", {0, 3, 7, 9}},      {"dim", {0, 3, 6}},       {"aug", {0, 4, 8}},      {"7sus4", {0, 5, 7, 10}},
    };
    return table;
}

}  // namespace

std::optional<int> parse_pitch_class(const std::string& name) {
    int pitch_class = 0;
    // The whole name must be consumed, so "F#" parses and "F#m" does not.
    if (read_pitch_class(name, pitch_class) != name.size()) return std::nullopt;
    return pitch_class;
}

std::optional<int> parse_note(const std::string& name) {
    int pitch_class = 0;
    const std::size_t used = read_pitch_class(name, pitch_class);
    if (used == 0 || used >= name.size()) return std::nullopt;
    const std::string octave = name.substr(used);
    if (octave.size() != 1 || octave[0] < '0' || octave[0] > '8') return std::nullopt;
    // Cb and B# belong to the neighbouring octave by their letter.
    int letter_octave = octave[0] - '0';
    if (name[0] == 'C' && used == 2 && name[1] == 'b') letter_octave -= 1;
    if (name[0] == 'B' && used == 2 && name[1] == '#') letter_octave += 1;
    // A4 gives 12 * 5 + 9 = 69. Cb4 has class 11 and letter octave 3, giving 59, the same pitch as
    // B3.
    return 12 * (letter_octave + 1) + pitch_class;
}

std::optional<Chord> parse_chord(const std::string& symbol) {
    Chord chord;
    chord.symbol = symbol;
    const std::size_t used = read_pitch_class(symbol, chord.root);
    if (used == 0) return std::nullopt;
    std::string rest = symbol.substr(used);
    chord.bass = chord.root;
    // For "C/E" the bass is parsed from "E" (4) and the quality from the empty text before the
    // slash, which is a major triad.
    const std::size_t slash = rest.find('/');
    if (slash != std::string::npos) {
        const auto bass = parse_pitch_class(rest.substr(slash + 1));
        if (!bass) return std::nullopt;
        chord.bass = *bass;
        rest = rest.substr(0, slash);
    }
    const auto quality = qualities().find(rest);
    if (quality == qualities().end()) return std::nullopt;
    chord.intervals = quality->second;
    return chord;
}

Chord transposed(const Chord& chord, int semitones) {
    Chord moved = chord;
    // The second modulo keeps negative shifts in 0..11: root 2 moved by -5 gives -3, then 9.
    moved.root = ((chord.root + semitones) % 12 + 12) % 12;
    moved.bass = ((chord.bass + semitones) % 12 + 12) % 12;
    return moved;
}

std::vector<int> voice_chord(const Chord& chord, const std::vector<int>& previous, int low) {
    std::vector<int> classes;
    // Intervals above an octave fold into their class, so the 14 of a ninth chord becomes 2 above
    // the root.
    for (int interval : chord.intervals) classes.push_back((chord.root + interval) % 12);
    // Every inversion stacked upwards from each starting octave in range.
    std::vector<int> best;
    int best_cost = 1 << 30;
    for (std::size_t first = 0; first < classes.size(); ++first) {
        for (int base = low; base < low + 12; ++base) {
            if (base % 12 != classes[first]) continue;
            std::vector<int> notes{base};
            for (std::size_t i = 1; i < classes.size(); ++i) {
                // Each next tone is the first pitch above the previous one with the next class in
                // rotation, which gives a close position.
                int note = notes.back() + 1;
                while (note % 12 != classes[(first + i) % classes.size()]) ++note;
                notes.push_back(note);
            }
            if (notes.back() >= low + 24) continue;
            int cost = 0;
            if (previous.empty()) {
                // With no previous chord, the bottom note's distance above low decides. Am
                // (classes 9, 0, 4) at low 48 yields 48, 52, 57 at cost 0, beating 57, 60, 64 at
                // cost 9.
                cost = notes.front() - low;
            } else {
                const double centre = (notes.front() + notes.back()) * 0.5;
                for (int note : notes) {
                    int nearest = 1 << 20;
                    // Each new note counts its distance to the nearest old note, and several new
                    // notes may count the same old one.
                    for (int old : previous) nearest = std::min(nearest, std::abs(note - old));
                    cost += nearest;
                }
                // Stay near the middle of the range so the voicing never drifts to an edge.
                cost += static_cast<int>(std::abs(centre - (low + 12)) / 3.0);
            }
            // Strict less-than keeps the earliest candidate on a tie.
            if (cost < best_cost) best_cost = cost, best = notes;
        }
    }
    return best;
}

// Scans upwards from low to the first pitch of the bass class, so the result lies in [low, low +
// 11].
int bass_note(const Chord& chord, int low) {
    int note = low;
    while (note % 12 != chord.bass) ++note;
    return note;
}

// Note 81 gives 880 Hz, and 60.5 lies a quarter tone above middle C.
double note_frequency(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

}  // namespace synth
