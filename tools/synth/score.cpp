// Reading the score and the sections file. Every error names the file and
// the line, and the parse stops at the first one.
#include "score.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

namespace synth {

namespace {

// Thrown by every check in this file and caught only by parse_sections and parse_score, which turn
// it into "file:line: reason"; the first throw ends the whole parse.
struct ParseError {
    int line;
    std::string reason;
};

// The words of a line; a word starting with '#' begins a comment ("G#4" is a note).
std::vector<std::string> words_of(const std::string& line) {
    // Words are split on whitespace, so word[0] always exists; the first word beginning with '#'
    // drops itself and the rest of the line.
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word && word[0] != '#';) words.push_back(word);
    return words;
}

// The whole word must be a number: stod reports how many characters it read, so "3x" fails on the
// leftover 'x', and stod's own failures on non-numbers or out-of-range values reach the same error
// through used = 0.
double parse_number(const std::string& word, int line, const char* what) {
    std::size_t used = 0;
    double value = 0.0;
    try {
        value = std::stod(word, &used);
    } catch (...) {
        used = 0;
    }
    if (used == 0 || used != word.size()) throw ParseError{line, std::string("expected ") + what + ", found '" + word + "'"};
    return value;
}

// Rejects fractions after a full numeric parse: "2.5" reads as a number, but 2.5 differs from 2,
// so it fails as not whole.
int parse_integer(const std::string& word, int line, const char* what) {
    const double value = parse_number(word, line, what);
    if (value != static_cast<int>(value)) throw ParseError{line, std::string("expected a whole ") + what + ", found '" + word + "'"};
    return static_cast<int>(value);
}

// "0.2>0.8" gives a ramp from 0.2 to 0.8 and a plain "0.5" a constant one; only the first '>'
// splits, so "1>2>3" fails on "2>3".
Ramp parse_ramp(const std::string& word, int line, const char* what) {
    const std::size_t arrow = word.find('>');
    if (arrow == std::string::npos) {
        const double value = parse_number(word, line, what);
        return Ramp{value, value};
    }
    return Ramp{parse_number(word.substr(0, arrow), line, what), parse_number(word.substr(arrow + 1), line, what)};
}

// ok only reports whether the file opened; the text is read in binary so nothing is translated,
// and callers discard it when ok is false.
std::string read_whole(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The part names the synthesiser knows and what each one plays.
enum class Source { rhythm, bass_line, arpeggio, melody, none };

// Built once on first use; its keys are the only part names a section line may start with, and the
// Source decides what check_source demands of the line's source word.
const std::map<std::string, Source>& part_sources() {
    static const std::map<std::string, Source> table = {
        {"kick", Source::rhythm},   {"snare", Source::rhythm},    {"clap", Source::rhythm},
        {"hat", Source::rhythm},    {"openhat", Source::rhythm},  {"crash", Source::rhythm},
        {"stab", Source::rhythm},   {"bass", Source::bass_line},  {"arp", Source::arpeggio},
        {"lead", Source::melody},   {"bell", Source::melody},     {"pad", Source::none},
        {"riser", Source::none},
    };
    return table;
}

// check_source reaches this only for rhythm, bass line and arpeggio parts; melody and none are
// handled before it.
const char* allowed_steps(Source source) {
    switch (source) {
    case Source::rhythm: return ".-x123456789";
    case Source::bass_line: return ".-rotfROTF";
    case Source::arpeggio: return ".-123456789";
    default: return "";
    }
}

// Single use, since parse moves the score out. Definitions are checked when a section line names
// them, so a progression, pattern or melody must be written above its first use. A second melody
// line with the same name appends to it instead of failing.
class ScoreParser {
public:
    // section() accepts only names in marks and each name once, so at most marks.size() sections
    // are pushed and this reserve is enough.
    explicit ScoreParser(const std::vector<SectionMark>& marks) : marks_(marks) {
        // Sections are pointed into while parsing; they must never move.
        score_.sections.reserve(marks.size());
    }

    // Lines are counted from 1; finish receives the last line's number for errors that belong to
    // no single line.
    Score parse(const std::string& text) {
        std::istringstream in(text);
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            ++number;
            const auto words = words_of(line);
            if (!words.empty()) statement(words, number);
        }
        finish(number);
        return std::move(score_);
    }

private:
    // The four header keys may appear anywhere, later values overwriting earlier ones. Before the
    // first section any other unknown word is an error; inside a section every word that is not a
    // keyword is taken for a part name.
    void statement(const std::vector<std::string>& w, int line) {
        const std::string& key = w[0];
        if (key == "tempo" || key == "length" || key == "tail" || key == "sections") {
            if (w.size() != 2) throw ParseError{line, "'" + key + "' takes one value"};
            if (key == "tempo") score_.tempo = parse_number(w[1], line, "beats per minute");
            if (key == "length") score_.length_beats = parse_integer(w[1], line, "beat count");
            if (key == "tail") score_.tail_seconds = parse_number(w[1], line, "tail in seconds");
            if (key == "sections") score_.sections_file = w[1];
        } else if (key == "progression") {
            progression(w, line);
        } else if (key == "pattern") {
            pattern(w, line);
        } else if (key == "melody") {
            melody(w, line);
        } else if (key == "section") {
            section(w, line);
        } else if (!current_) {
            throw ParseError{line, "unknown statement '" + key + "'"};
        } else if (key == "chords") {
            chords(w, line);
        } else if (key == "transpose") {
            if (w.size() != 2) throw ParseError{line, "'transpose' takes one value"};
            current_->transpose = parse_integer(w[1], line, "semitone count");
        } else {
            part(w, line);
        }
    }

    // Each word after the name is CHORD or CHORD:BEATS, a bare chord lasting one bar. "Am F:2 G:2"
    // adds 4 + 2 + 2 = 8 beats, two bars; "Am:3" alone gives 3 and is rejected.
    void progression(const std::vector<std::string>& w, int line) {
        if (w.size() < 3) throw ParseError{line, "a progression needs a name and chords"};
        if (score_.progressions.count(w[1])) throw ParseError{line, "progression '" + w[1] + "' is defined twice"};
        Progression result;
        for (std::size_t i = 2; i < w.size(); ++i) {
            const std::size_t colon = w[i].find(':');
            const std::string symbol = w[i].substr(0, colon);
            const auto chord = parse_chord(symbol);
            if (!chord) throw ParseError{line, "unknown chord '" + symbol + "'"};
            ChordSpan span{*chord, kBeatsPerBar};
            if (colon != std::string::npos) span.beats = parse_number(w[i].substr(colon + 1), line, "chord length in beats");
            if (span.beats <= 0) throw ParseError{line, "chord '" + w[i] + "' has no length"};
            result.beats += span.beats;
            result.chords.push_back(span);
        }
        // The second test catches fractional totals such as 6.5, which the int cast in the first
        // would truncate; the first catches whole totals that are not a multiple of the bar.
        if (static_cast<int>(result.beats) % kBeatsPerBar != 0 || result.beats != static_cast<int>(result.beats))
            throw ParseError{line, "progression '" + w[1] + "' is not a whole number of bars"};
        score_.progressions[w[1]] = result;
    }

    // Steps may be split over several words and are joined; their characters are checked only when
    // a part uses the pattern, against what that part can play.
    void pattern(const std::vector<std::string>& w, int line) {
        if (w.size() < 3) throw ParseError{line, "a pattern needs a name and steps"};
        if (score_.patterns.count(w[1])) throw ParseError{line, "pattern '" + w[1] + "' is defined twice"};
        std::string steps;
        for (std::size_t i = 2; i < w.size(); ++i) steps += w[i];
        if (steps.size() % kStepsPerBar != 0)
            throw ParseError{line, "pattern '" + w[1] + "' has " + std::to_string(steps.size()) +
                                       " steps, not a whole number of bars of 16"};
        score_.patterns[w[1]] = steps;
    }

    // Every note adds to the melody's running step count, which spans all lines with this name, so
    // bar lines are checked against the whole melody so far: "C4:4 D4:4 |" fails at 8 steps into a
    // bar.
    void melody(const std::vector<std::string>& w, int line) {
        if (w.size() < 3) throw ParseError{line, "a melody needs a name and notes"};
        Melody& m = score_.melodies[w[1]];
        // Kept for finish, which reports an incomplete melody at the last line that named it.
        melody_lines_[w[1]] = line;
        for (std::size_t i = 2; i < w.size(); ++i) {
            const std::string& token = w[i];
            if (token == "|") {
                if (m.steps % kStepsPerBar != 0)
                    throw ParseError{line, "bar line after " + std::to_string(m.steps % kStepsPerBar) +
                                               " steps of a bar in melody '" + w[1] + "'"};
                continue;
            }
            const std::size_t colon = token.find(':');
            if (colon == std::string::npos) throw ParseError{line, "expected NOTE:STEPS, found '" + token + "'"};
            MelodyNote note;
            // A trailing '~' marks a slide and is stripped before the count is read, so "E4:2~" is
            // two steps that slide on.
            std::string length = token.substr(colon + 1);
            if (!length.empty() && length.back() == '~') note.slide = true, length.pop_back();
            note.steps = parse_integer(length, line, "step count");
            if (note.steps <= 0) throw ParseError{line, "note '" + token + "' has no length"};
            const std::string name = token.substr(0, colon);
            // "r" is a rest and keeps pitch -1 from MelodyNote's default.
            if (name != "r") {
                const auto pitch = parse_note(name);
                if (!pitch) throw ParseError{line, "unknown note '" + name + "'"};
                note.pitch = *pitch;
            } else if (note.slide) {
                throw ParseError{line, "a rest cannot slide"};
            }
            m.steps += note.steps;
            m.notes.push_back(note);
        }
    }

    // The span comes from the sections file: a section ends where the next mark begins, the last
    // one at length. With marks intro 0 and drop 32 and length 64, intro covers beats 0 to 32 and
    // drop 32 to 64.
    void section(const std::vector<std::string>& w, int line) {
        if (w.size() != 2) throw ParseError{line, "'section' takes a name"};
        const auto mark = std::find_if(marks_.begin(), marks_.end(), [&](const SectionMark& m) { return m.name == w[1]; });
        if (mark == marks_.end()) throw ParseError{line, "section '" + w[1] + "' is not in the sections file"};
        if (!seen_.insert(w[1]).second) throw ParseError{line, "section '" + w[1] + "' appears twice"};
        // length_beats defaults to 0 and first beats are never negative, so any section block
        // above the 'length' line fails here.
        if (score_.length_beats <= mark->first_beat)
            throw ParseError{line, "'length' must come before the sections and lie beyond their first beats"};
        Section s;
        s.name = mark->name;
        s.first_beat = mark->first_beat;
        s.end_beat = mark + 1 == marks_.end() ? score_.length_beats : (mark + 1)->first_beat;
        score_.sections.push_back(s);
        // current_ stays valid thanks to the constructor's reserve; chords, transpose and part
        // lines go to this section until the next one.
        current_ = &score_.sections.back();
    }

    // "from B" and "to B" relative to the section; sets the absolute span.
    void span_option(const std::string& key, const std::string& value, int line, double& from, double& to) {
        // The value counts from the section's first beat and may reach its end inclusively: in a
        // section from 32 to 64, "from 8" sets 40, while "to 40" gives 72 and fails.
        const double beat = current_->first_beat + parse_number(value, line, "beat");
        if (beat < current_->first_beat || beat > current_->end_beat)
            throw ParseError{line, "beat " + value + " lies outside section '" + current_->name + "'"};
        (key == "from" ? from : to) = beat;
    }

    void chords(const std::vector<std::string>& w, int line) {
        // An even word count means the name followed by whole option pairs, so w[i + 1] exists in
        // the loop below.
        if (w.size() < 2 || w.size() % 2 != 0) throw ParseError{line, "expected 'chords NAME [from B] [to B]'"};
        if (!score_.progressions.count(w[1])) throw ParseError{line, "unknown progression '" + w[1] + "'"};
        // Defaults to the whole section; a repeated from or to simply overwrites.
        ChordLine c{w[1], static_cast<double>(current_->first_beat), static_cast<double>(current_->end_beat), line};
        for (std::size_t i = 2; i < w.size(); i += 2) {
            if (w[i] != "from" && w[i] != "to") throw ParseError{line, "unknown option '" + w[i] + "'"};
            span_option(w[i], w[i + 1], line, c.from_beat, c.to_beat);
        }
        if (c.to_beat <= c.from_beat) throw ParseError{line, "the chords end before they start"};
        current_->chords.push_back(c);
    }

    // The line is "PART SOURCE GAIN" then option pairs, hence the odd word count; "bass b1 0.5>1
    // cutoff 300>900 from 16" ramps gain and cutoff from beat 16 of the section to its end.
    void part(const std::vector<std::string>& w, int line) {
        const auto kind = part_sources().find(w[0]);
        if (kind == part_sources().end()) throw ParseError{line, "unknown part '" + w[0] + "'"};
        if (w.size() < 3 || w.size() % 2 == 0) throw ParseError{line, "expected '" + w[0] + " SOURCE GAIN [option value]...'"};
        PartLine p;
        p.part = w[0];
        p.source = w[1];
        p.gain = parse_ramp(w[2], line, "gain");
        p.from_beat = current_->first_beat;
        p.to_beat = current_->end_beat;
        p.line = line;
        // The source is checked before the options, so a bad source is reported even when an
        // option is also wrong.
        check_source(kind->second, p, line);
        for (std::size_t i = 3; i < w.size(); i += 2) {
            const std::string& key = w[i];
            if (key == "from" || key == "to")
                span_option(key, w[i + 1], line, p.from_beat, p.to_beat);
            else if (key == "cutoff")
                p.cutoff = parse_ramp(w[i + 1], line, "cutoff in hertz");
            else if (key == "octave")
                p.octave = parse_integer(w[i + 1], line, "octave shift");
            else
                throw ParseError{line, "unknown option '" + key + "'"};
        }
        if (p.to_beat <= p.from_beat) throw ParseError{line, "the part ends before it starts"};
        current_->parts.push_back(p);
    }

    // pad and riser must write '-'; lead and bell need a melody already defined; every other part
    // needs a defined pattern whose every step is in its allowed set, so a bass pattern with an
    // 'x' is rejected.
    void check_source(Source source, const PartLine& p, int line) {
        if (source == Source::none) {
            if (p.source != "-") throw ParseError{line, "'" + p.part + "' plays no pattern; write '-'"};
        } else if (source == Source::melody) {
            if (!score_.melodies.count(p.source)) throw ParseError{line, "unknown melody '" + p.source + "'"};
        } else {
            const auto pattern = score_.patterns.find(p.source);
            if (pattern == score_.patterns.end()) throw ParseError{line, "unknown pattern '" + p.source + "'"};
            const std::string allowed = allowed_steps(source);
            for (char step : pattern->second)
                if (allowed.find(step) == std::string::npos)
                    throw ParseError{line, std::string("pattern '") + p.source + "' has step '" + step +
                                               "', which '" + p.part + "' cannot play (it takes " + allowed + ")"};
        }
    }

    void finish(int last_line) {
        // tempo defaults to 0, so a score without a 'tempo' line always fails here.
        if (score_.tempo <= 0) throw ParseError{last_line, "the score sets no tempo"};
        for (const auto& [name, m] : score_.melodies)
            if (m.steps % kStepsPerBar != 0)
                throw ParseError{melody_lines_[name], "melody '" + name + "' is not a whole number of bars"};
        // Every mark needs a block; with section() rejecting unknown and repeated names, blocks
        // and marks match one to one.
        for (const SectionMark& mark : marks_)
            if (!seen_.count(mark.name)) throw ParseError{last_line, "section '" + mark.name + "' has no block in the score"};
        // Keep the sections in time order whatever order the blocks were written in.
        std::sort(score_.sections.begin(), score_.sections.end(),
                  [](const Section& a, const Section& b) { return a.first_beat < b.first_beat; });
    }

    // A reference: the marks passed in must outlive the parser.
    const std::vector<SectionMark>& marks_;
    Score score_;
    // Null until the first section line; statement() rejects section-only lines while it is null.
    Section* current_ = nullptr;
    std::set<std::string> seen_;
    std::map<std::string, int> melody_lines_;
};

}  // namespace

// On any error the marks collected so far are cleared, so a result never carries both. "intro 0",
// "drop 32", "break 30" stops at break, which does not start after drop; an empty file fails with
// "no sections".
SectionsResult parse_sections(const std::string& text, const std::string& file) {
    SectionsResult result;
    std::istringstream in(text);
    int number = 0;
    std::set<std::string> names;
    try {
        for (std::string line; std::getline(in, line);) {
            ++number;
            const auto words = words_of(line);
            if (words.empty()) continue;
            if (words.size() != 2) throw ParseError{number, "expected 'name first_beat'"};
            const int beat = parse_integer(words[1], number, "first beat");
            if (result.sections.empty() && beat != 0) throw ParseError{number, "the first section must start at beat 0"};
            if (!result.sections.empty() && beat <= result.sections.back().first_beat)
                throw ParseError{number, "section '" + words[0] + "' does not start after the one before"};
            // With four beats to a bar, 32 is accepted and 30 is not.
            if (beat % kBeatsPerBar != 0) throw ParseError{number, "section '" + words[0] + "' does not start on a bar line"};
            if (!names.insert(words[0]).second) throw ParseError{number, "section '" + words[0] + "' appears twice"};
            result.sections.push_back(SectionMark{words[0], beat});
        }
        if (result.sections.empty()) throw ParseError{number, "no sections"};
    } catch (const ParseError& error) {
        result.sections.clear();
        result.error = file + ":" + std::to_string(error.line) + ": " + error.reason;
    }
    return result;
}

SectionsResult read_sections(const std::string& path) {
    bool ok = false;
    const std::string text = read_whole(path, ok);
    if (!ok) return SectionsResult{{}, "couldn't read sections file '" + path + "'"};
    return parse_sections(text, path);
}

ScoreResult parse_score(const std::string& text, const std::string& file, const std::vector<SectionMark>& sections) {
    ScoreResult result;
    try {
        // A temporary parser lives only within this statement, so its marks reference never
        // outlives sections.
        result.score = ScoreParser(sections).parse(text);
    } catch (const ParseError& error) {
        // A failed parse returns an empty score, never a partial one.
        result.score = Score{};
        result.error = file + ":" + std::to_string(error.line) + ": " + error.reason;
    }
    return result;
}

ScoreResult read_score(const std::string& path) {
    bool ok = false;
    const std::string text = read_whole(path, ok);
    if (!ok) return ScoreResult{{}, "couldn't read score '" + path + "'"};
    // The sections file is named inside the score; find it before parsing the rest.
    std::string sections_name;
    // A pre-scan over the same words as the parser: the last two-word 'sections' line wins,
    // matching the parser, where later header values overwrite earlier ones.
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const auto words = words_of(line);
        if (words.size() == 2 && words[0] == "sections") sections_name = words[1];
    }
    if (sections_name.empty()) return ScoreResult{{}, path + ": the score names no sections file"};
    const std::size_t slash = path.rfind('/');
    // The folder keeps its trailing slash: "songs/a.score" naming "a.sections" reads
    // "songs/a.sections", and a path without a slash reads it relative to the working directory.
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const SectionsResult sections = read_sections(folder + sections_name);
    if (!sections.ok()) return ScoreResult{{}, sections.error};
    return parse_score(text, path, sections.sections);
}

}  // namespace synth
