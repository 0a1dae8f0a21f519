// From score to notes: chord timeline with voice leading, then each part
// line walked step by step over its span.
#include "arrangement.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

namespace synth {

namespace {

constexpr int kPadLow = 53;   // F3: pad and arpeggio voicings lie in [F3, F5)
constexpr int kBassLow = 28;  // E1: bass roots lie in [E1, E2)

// One chord over the half-open beat range [from_beat, to_beat). The voicing and bass are filled in
// only after the timeline is sorted.
struct ChordTime {
    double from_beat = 0.0, to_beat = 0.0;
    Chord chord;
    std::vector<int> voicing;
    int bass = 0;
};

// All chords of the piece in time order, voiced so each moves little from the last.
std::vector<ChordTime> chord_timeline(const Score& score) {
    std::vector<ChordTime> timeline;
    for (const Section& section : score.sections) {
        for (const ChordLine& line : section.chords) {
            const Progression& progression = score.progressions.at(line.progression);
            double beat = line.from_beat;
            // The progression's index wraps, so a line longer than the progression repeats it, and
            // the last span is cut at the line's end. For example, spans of 4 and 4 beats over
            // beats 0 to 10 give 0-4, 4-8 and 8-10.
            for (std::size_t i = 0; beat < line.to_beat; i = (i + 1) % progression.chords.size()) {
                const ChordSpan& span = progression.chords[i];
                ChordTime time;
                time.from_beat = beat;
                time.to_beat = std::min(beat + span.beats, line.to_beat);
                time.chord = transposed(span.chord, section.transpose);
                timeline.push_back(time);
                beat += span.beats;
            }
        }
    }
    // Voicing depends on the chord before it in time, not in score order, so the timeline is
    // sorted before any chord is voiced.
    std::sort(timeline.begin(), timeline.end(), [](const ChordTime& a, const ChordTime& b) { return a.from_beat < b.from_beat; });
    std::vector<int> previous;
    for (ChordTime& time : timeline) {
        // The first chord is voiced against an empty previous voicing. Each later one is voiced
        // against the one just before it.
        time.voicing = voice_chord(time.chord, previous, kPadLow);
        time.bass = bass_note(time.chord, kBassLow);
        previous = time.voicing;
    }
    return timeline;
}

// Ranges are half-open, so a beat at one chord's end belongs to the next chord. A gap between
// chords gives null, and where ranges overlap the earliest chord in the timeline wins.
const ChordTime* chord_at(const std::vector<ChordTime>& timeline, double beat) {
    for (const ChordTime& time : timeline)
        if (beat >= time.from_beat && beat < time.to_beat) return &time;
    return nullptr;
}

double pan_of(Instrument instrument, long long step) {
    switch (instrument) {
    case Instrument::hat: return 0.3;
    case Instrument::open_hat: return -0.25;
    case Instrument::arp: return step % 2 == 0 ? -0.35 : 0.35;
    case Instrument::bell: return 0.2;
    default: return 0.0;
    }
}

// A digit n gives n/9, so '3' plays at about 0.33. Arpeggio digits also pick the chord tone, so in
// an arpeggio '1' plays the lowest tone at 1/9.
double velocity_of(char step) {
    if (step == 'x' || (step >= 'A' && step <= 'Z')) return 1.0;
    if (step >= '1' && step <= '9') return (step - '0') / 9.0;
    return 0.8;  // bass symbols in lower case: unaccented
}

// part() sets line_ and section_ before any private helper runs. Every helper reads the current
// line through them, so the helpers only make sense inside part().
class Arranger {
public:
    Arranger(const Score& score, Arrangement& out) : score_(score), out_(out), timeline_(chord_timeline(score)) {}

    // instrument_of throws for an unknown part name. A riser is one pitchless note over the whole
    // line.
    void part(const Section& section, const PartLine& line) {
        line_ = &line;
        section_ = &section;
        const Instrument instrument = instrument_of(line.part);
        if (instrument == Instrument::pad)
            pad();
        else if (instrument == Instrument::riser)
            add(instrument, line.from_beat, line.to_beat, {}, 1.0, 0);
        else if (instrument == Instrument::lead || instrument == Instrument::bell)
            melody(instrument);
        else
            steps(instrument, score_.patterns.at(line.source));
    }

private:
    // The result runs from 0 at the line's start to 1 at its end. For example, beat 20 in a line
    // from 16 to 32 gives 0.25.
    double fraction(double beat) const { return (beat - line_->from_beat) / (line_->to_beat - line_->from_beat); }

    // A note with no length, as drum hits have, gets length 0. Gain is read at the note's place in
    // the line, but the cutoff ramp spans the whole line, not the note. The returned reference
    // lasts only until the next add.
    Note& add(Instrument instrument, double from_beat, double to_beat, std::vector<int> pitches, double velocity, long long step) {
        Note note;
        note.instrument = instrument;
        note.start = beat_sample(from_beat, score_.tempo);
        note.length = to_beat > from_beat ? beat_sample(to_beat, score_.tempo) - note.start : 0;
        note.pitches = std::move(pitches);
        note.amplitude = velocity * line_->gain.at(fraction(from_beat));
        note.pan = pan_of(instrument, step);
        if (line_->cutoff) {
            note.cutoff.set = true;
            note.cutoff.from_hz = line_->cutoff->from;
            note.cutoff.to_hz = line_->cutoff->to;
            note.cutoff.from_sample = beat_sample(line_->from_beat, score_.tempo);
            note.cutoff.to_sample = beat_sample(line_->to_beat, score_.tempo);
        }
        // The seed comes from the note's index in output order, so reruns give the same seeds.
        // Index 0 gives 12345 and index 1 gives 2654448106.
        note.seed = static_cast<std::uint32_t>(out_.notes.size() * 2654435761u + 12345u);
        out_.notes.push_back(std::move(note));
        return out_.notes.back();
    }

    // Rhythm, bass and arpeggio patterns: one character per step, '-' holds.
    void steps(Instrument instrument, const std::string& pattern) {
        // The pattern repeats through the modulo. A line of 4 beats gives 4 × kStepsPerBeat steps,
        // rounded.
        const long long count = std::llround((line_->to_beat - line_->from_beat) * kStepsPerBeat);
        // This relies on the enum's order: every instrument declared at or before crash is a hit
        // with no pitch and no length.
        const bool one_shot = instrument <= Instrument::crash;
        for (long long s = 0; s < count; ++s) {
            const char step = pattern[s % pattern.size()];
            if (step == '.' || step == '-') continue;
            long long held = 1;
            while (s + held < count && pattern[(s + held) % pattern.size()] == '-') ++held;
            const double from = line_->from_beat + static_cast<double>(s) / kStepsPerBeat;
            const double to = one_shot ? from : from + static_cast<double>(held) / kStepsPerBeat;
            std::vector<int> pitches;
            if (!one_shot) {
                const ChordTime* chord = chord_at(timeline_, from);
                if (!chord) continue;  // no harmony there: tonal parts rest
                pitches = tonal_pitches(instrument, *chord, step);
            }
            add(instrument, from, to, std::move(pitches), velocity_of(step), s);
        }
    }

    std::vector<int> tonal_pitches(Instrument instrument, const ChordTime& chord, char step) const {
        const int shift = 12 * line_->octave;
        if (instrument == Instrument::stab) {
            std::vector<int> notes = chord.voicing;
            for (int& note : notes) note += shift;
            return notes;
        }
        if (instrument == Instrument::bass) {
            // For the bass, 'o' adds an octave, 'f' adds the root's fifth and 't' adds the chord's
            // second interval, or 4 semitones when it has none. All are measured from the bass
            // note, whose pitch class may differ from the root. For example, with root 0 over bass
            // 4, root_interval is 8, so 'f' is 15 above. Lower-casing lets accented capitals pick
            // the same note.
            const int root_interval = (chord.chord.root - chord.chord.bass + 12) % 12;
            const int third = chord.chord.intervals.size() > 1 ? chord.chord.intervals[1] : 4;
            int note = chord.bass;
            switch (std::tolower(step)) {
            case 'o': note += 12; break;
            case 'f': note += root_interval + 7; break;
            case 't': note += root_interval + third; break;
            default: break;
            }
            return {note + shift};
        }
        // Arpeggio: digit n is the n-th chord tone upwards, wrapping into higher octaves.
        const int index = step - '1';
        const int size = static_cast<int>(chord.voicing.size());
        return {chord.voicing[index % size] + 12 * (index / size) + shift};
    }

    void pad() {
        // Each chord is cut to the part of it that overlaps the line. The timeline already holds
        // the section's transpose, so only the octave is added here.
        for (const ChordTime& chord : timeline_) {
            const double from = std::max(chord.from_beat, line_->from_beat);
            const double to = std::min(chord.to_beat, line_->to_beat);
            if (to <= from) continue;
            std::vector<int> notes = chord.voicing;
            for (int& note : notes) note += 12 * line_->octave;
            add(Instrument::pad, from, to, notes, 1.0, 0);
        }
    }

    // Melodies repeat over the span; notes joined by '~' become one lead
    // note whose pitch glides, bells strike every note.
    void melody(Instrument instrument) {
        const Melody& m = score_.melodies.at(line_->source);
        // Melody pitches are not transposed in the timeline, so the section's transpose is added
        // here.
        const int shift = 12 * line_->octave + section_->transpose;
        const long long count = std::llround((line_->to_beat - line_->from_beat) * kStepsPerBeat);
        long long step = 0;
        Note* phrase = nullptr;
        // The melody's notes repeat until the line's steps are used up, and the last note is cut
        // at the line's end. A negative pitch is a rest that also ends any glide.
        for (std::size_t i = 0; step < count; i = (i + 1) % m.notes.size()) {
            const MelodyNote& n = m.notes[i];
            const double from = line_->from_beat + static_cast<double>(step) / kStepsPerBeat;
            const double to = line_->from_beat + static_cast<double>(std::min(step + n.steps, count)) / kStepsPerBeat;
            step += n.steps;
            if (n.pitch < 0) {
                phrase = nullptr;
                continue;
            }
            // A lead note with an open phrase adds its pitch and its sample offset from the
            // phrase's start, and stretches the phrase's length. No new note is made, so phrase
            // stays valid here.
            if (phrase && instrument == Instrument::lead) {
                phrase->pitch_at.push_back(beat_sample(from, score_.tempo) - phrase->start);
                phrase->pitches.push_back(n.pitch + shift);
                phrase->length = beat_sample(to, score_.tempo) - phrase->start;
            } else {
                phrase = &add(instrument, from, to, {n.pitch + shift}, 1.0, 0);
                phrase->pitch_at.push_back(0);
            }
            // The phrase stays open for the next note only when this note slides.
            if (!n.slide) phrase = nullptr;
        }
    }

    const Score& score_;
    Arrangement& out_;
    std::vector<ChordTime> timeline_;
    const PartLine* line_ = nullptr;
    const Section* section_ = nullptr;
};

}  // namespace

// The ramp is linear and clamped to the range. For example, 200 to 1000 Hz over samples 0 to 1000
// gives 400 Hz at sample 250. A ramp with no length stays at from_hz.
double CutoffRamp::at(long long sample, double fallback) const {
    if (!set) return fallback;
    if (to_sample <= from_sample) return from_hz;
    const double t = std::clamp(static_cast<double>(sample - from_sample) / static_cast<double>(to_sample - from_sample), 0.0, 1.0);
    return from_hz + (to_hz - from_hz) * t;
}

// Beats become seconds at tempo beats a minute, then samples. For example, beat 2 at 120 gives one
// second, which is kSampleRate samples.
long long beat_sample(double beat, double tempo) { return std::llround(beat * 60.0 / tempo * kSampleRate); }

Instrument instrument_of(const std::string& part) {
    static const std::map<std::string, Instrument> table = {
        {"kick", Instrument::kick}, {"snare", Instrument::snare}, {"clap", Instrument::clap},
        {"hat", Instrument::hat},   {"openhat", Instrument::open_hat}, {"crash", Instrument::crash},
        {"stab", Instrument::stab}, {"bass", Instrument::bass},   {"arp", Instrument::arp},
        {"lead", Instrument::lead}, {"bell", Instrument::bell},   {"pad", Instrument::pad},
        {"riser", Instrument::riser},
    };
    // map::at throws std::out_of_range for a name missing from the table.
    return table.at(part);
}

Arrangement arrange(const Score& score) {
    Arrangement out;
    out.tempo = score.tempo;
    out.music_samples = beat_sample(score.length_beats, score.tempo);
    // The tail adds silence after the music.
    out.total_samples = out.music_samples + std::llround(score.tail_seconds * kSampleRate);
    Arranger arranger(score, out);
    for (const Section& section : score.sections)
        for (const PartLine& line : section.parts) arranger.part(section, line);
    // The stable sort keeps notes with the same start in the order they were added, while each
    // seed still reflects its note's place before the sort.
    std::stable_sort(out.notes.begin(), out.notes.end(), [](const Note& a, const Note& b) { return a.start < b.start; });
    return out;
}

// After a header line, each section gives one line with its name and first beat, in score order.
std::string sections_text(const Score& score) {
    std::string text = "# Sections of the soundtrack, written by velmora_synth from its score: name and first beat.\n";
    for (const Section& section : score.sections) text += section.name + " " + std::to_string(section.first_beat) + "\n";
    return text;
}

}  // namespace synth
