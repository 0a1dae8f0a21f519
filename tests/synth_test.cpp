/*
 * Tests the synth tool end to end: note and chord parsing, voicing, score and sections parsing
 * with their error messages, arrangement into timed notes, rendering to bytes, and loudness and
 * peak measurement in mastering. The helpers wrap each test body in a fixed score preamble and two
 * sections, so line numbers in errors and beat positions are predictable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "arrangement.h"
#include "dsp.h"
#include "harmony.h"
#include "master.h"
#include "render.h"
#include "score.h"
#include "wav.h"

using namespace synth;

namespace {

// Section b starts at beat 8, so each section spans two 4-beat bars of the 16-beat piece.
const std::vector<SectionMark> kTwoSections = {{"a", 0}, {"b", 8}};

std::string score_text(const std::string& body) {
    return "tempo 97\nlength 16\ntail 0.5\n"
           "progression p Am F\n"
           "pattern four x...x...x...x...\n"
           "pattern line r-o.r---........\n"
           "melody m A4:4~ C5:4 r:4 E5:4\n" +
           body;
}

// EXPECT rather than ASSERT, so a parse failure is reported and the test still gets whatever score
// came back.
Score parse_ok(const std::string& body) {
    const ScoreResult result = parse_score(score_text(body), "test.score", kTwoSections);
    EXPECT_TRUE(result.ok()) << result.error;
    return result.score;
}

// Fills both channels with the same sine, sampled at sin(2π·hz·n/kSampleRate + phase), and
// truncates seconds × kSampleRate to whole frames.
StereoBuffer sine(double amplitude, double hz, double phase, double seconds) {
    StereoBuffer audio;
    const auto frames = static_cast<std::size_t>(seconds * kSampleRate);
    for (std::size_t n = 0; n < frames; ++n) {
        const auto value = static_cast<float>(amplitude * std::sin(2.0 * kPi * hz * n / kSampleRate + phase));
        audio.left.push_back(value);
        audio.right.push_back(value);
    }
    return audio;
}

}  // namespace

TEST(Harmony, NotesAndChordSymbols) {
    EXPECT_EQ(parse_note("A4"), 69);
    EXPECT_EQ(parse_note("C4"), 60);
    EXPECT_EQ(parse_note("Bb3"), 58);
    EXPECT_EQ(parse_note("G#4"), 68);
    EXPECT_EQ(parse_note("Cb4"), 59);  // the B below middle C
    // Accidentals can cross an octave: Cb4 falls to 59 and B#3 rises to 60, which is middle C.
    EXPECT_EQ(parse_note("B#3"), 60);
    for (const char* bad : {"H4", "A", "A10", "Ax4", "a4", ""}) EXPECT_FALSE(parse_note(bad)) << bad;

    const auto minor = parse_chord("Am");
    ASSERT_TRUE(minor);
    // Roots are pitch classes counting from C as 0, so A is 9.
    EXPECT_EQ(minor->root, 9);
    EXPECT_EQ(minor->intervals, (std::vector<int>{0, 3, 7}));
    // Without a slash the bass is the root.
    EXPECT_EQ(minor->bass, 9);
    const auto slash = parse_chord("C/E");
    ASSERT_TRUE(slash);
    EXPECT_EQ(slash->root, 0);
    EXPECT_EQ(slash->bass, 4);
    const auto sus = parse_chord("F#7sus4");
    ASSERT_TRUE(sus);
    EXPECT_EQ(sus->root, 6);
    EXPECT_EQ(sus->intervals, (std::vector<int>{0, 5, 7, 10}));
    EXPECT_EQ(parse_chord("Fmaj7")->intervals, (std::vector<int>{0, 4, 7, 11}));
    for (const char* bad : {"Amaj13", "H", "C/X", "m"}) EXPECT_FALSE(parse_chord(bad)) << bad;
    EXPECT_EQ(transposed(*slash, 2).bass, 6);
    // Transposition wraps within the octave: A's 9 plus 5 gives 14, which becomes 2 (D).
    EXPECT_EQ(transposed(*minor, 5).root, 2);
}

TEST(Harmony, VoicingsMoveAsLittleAsPossible) {
    const std::vector<int> a_minor = voice_chord(*parse_chord("Am"), {}, 53);
    EXPECT_EQ(a_minor, (std::vector<int>{57, 60, 64}));  // A3 C4 E4
    // F keeps the shared A and C and moves E up to F.
    const std::vector<int> f_major = voice_chord(*parse_chord("F"), a_minor, 53);
    EXPECT_EQ(f_major, (std::vector<int>{57, 60, 65}));
    // G is reached through a C voicing, so this checks two chained moves.
    const std::vector<int> g_major = voice_chord(*parse_chord("G"), voice_chord(*parse_chord("C"), f_major, 53), 53);
    EXPECT_EQ(g_major, (std::vector<int>{59, 62, 67}));  // B3 D4 G4
    EXPECT_EQ(bass_note(*parse_chord("C/E"), 28), 28);  // E1
    // Each bass is the first pitch of its class at or above 28: E is 28 itself, and D1 would be
    // 26, so D2 at 38 is chosen.
    EXPECT_EQ(bass_note(*parse_chord("Dm"), 28), 38);   // D2
    EXPECT_DOUBLE_EQ(note_frequency(69), 440.0);
    EXPECT_NEAR(note_frequency(60), 261.6256, 1e-4);
}

TEST(Score, ErrorsNameTheFileAndLine) {
    struct Case {
        std::string body;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"section a\n  kick nope 1\nsection b\n", "test.score:9: unknown pattern 'nope'"},
        {"section a\n  kick four loud\nsection b\n", "test.score:9: expected gain, found 'loud'"},
        {"section a\n  kick line 1\nsection b\n", "test.score:9: pattern 'line' has step 'r', which 'kick' cannot play"},
        {"section a\n  lead four 1\nsection b\n", "test.score:9: unknown melody 'four'"},
        {"section a\n  pad m 1\nsection b\n", "test.score:9: 'pad' plays no pattern; write '-'"},
        {"section a\n  kick four 1 from 9\nsection b\n", "test.score:9: beat 9 lies outside section 'a'"},
        {"section a\n  drums four 1\nsection b\n", "test.score:9: unknown part 'drums'"},
        {"section a\n  chords q\nsection b\n", "test.score:9: unknown progression 'q'"},
        {"section a\nsection c\n", "test.score:9: section 'c' is not in the sections file"},
        {"section a\n", "test.score:8: section 'b' has no block in the score"},
        {"pattern short x...\n", "test.score:8: pattern 'short' has 4 steps, not a whole number of bars of 16"},
        {"melody bad A4:6 | B4:10\n", "test.score:8: bar line after 6 steps of a bar in melody 'bad'"},
        {"melody odd A4:6\nsection a\nsection b\n", "test.score:8: melody 'odd' is not a whole number of bars"},
        {"melody bad Q4:16\n", "test.score:8: unknown note 'Q4'"},
        {"progression q Am:3\n", "test.score:8: progression 'q' is not a whole number of bars"},
        {"progression q Xm\n", "test.score:8: unknown chord 'Xm'"},
        {"pattern four x...............\n", "test.score:8: pattern 'four' is defined twice"},
    };
    for (const Case& c : cases) {
        const ScoreResult result = parse_score(score_text(c.body), "test.score", kTwoSections);
        EXPECT_FALSE(result.ok()) << c.body;
        // Only the prefix is checked, so messages may carry more text after the expected part.
        EXPECT_EQ(result.error.rfind(c.error, 0), 0u) << "got: " << result.error << "\nwanted: " << c.error;
    }
}

TEST(Score, SectionsFileMustStartAtZeroRiseAndFollowBars) {
    // Comments, blank lines and trailing comments are all accepted.
    const SectionsResult good = parse_sections("# comment\nintro 0\n\ntheme 32  # first theme\n", "s");
    ASSERT_TRUE(good.ok()) << good.error;
    ASSERT_EQ(good.sections.size(), 2u);
    EXPECT_EQ(good.sections[1].name, "theme");
    EXPECT_EQ(good.sections[1].first_beat, 32);
    EXPECT_EQ(parse_sections("intro 4\n", "s").error, "s:1: the first section must start at beat 0");
    // Beat 8 twice fails because each section must start strictly after the one before.
    EXPECT_EQ(parse_sections("intro 0\nx 8\ny 8\n", "s").error, "s:3: section 'y' does not start after the one before");
    // Beat 6 is not a multiple of the 4-beat bar.
    EXPECT_EQ(parse_sections("intro 0\nx 6\n", "s").error, "s:2: section 'x' does not start on a bar line");
    EXPECT_EQ(parse_sections("intro 0\nintro 8\n", "s").error, "s:2: section 'intro' appears twice");
    EXPECT_EQ(parse_sections("intro zero\n", "s").error, "s:1: expected first beat, found 'zero'");
    EXPECT_EQ(parse_sections("", "s").error, "s:0: no sections");
    EXPECT_EQ(read_sections("no_such.sections").error, "couldn't read sections file 'no_such.sections'");
}

// The demo's "assets/sections" is the one the tool writes from the score:
// a changed score without a rewritten file fails here.
TEST(Score, TheDemosSectionsFileFollowsTheScore) {
    const ScoreResult score = read_score(std::string(VELMORA_SOURCE_ROOT) + "/tools/synth/track.score");
    ASSERT_TRUE(score.ok()) << score.error;
    const std::string text = sections_text(score.score);
    // Checks that the expected intro and build lines sit together in the generated text.
    EXPECT_NE(text.find("\nintro 0\nbuild 32\n"), std::string::npos) << text;
    std::ifstream committed(std::string(VELMORA_SOURCE_ROOT) + "/assets/sections", std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(committed)), std::istreambuf_iterator<char>());
    // Compares the file byte for byte with the text the score generates now.
    EXPECT_EQ(file, text) << "rewrite it: cmake --build build --target sections";
}

// Beat b starts at round(b * 60 / 97 * 44100) however far into the piece: no
// drift from adding up rounded beat lengths.
TEST(Arrangement, EveryHitStartsOnItsOwnBeatSample) {
    ScoreResult result = parse_score(
        "tempo 97\nlength 308\ntail 0\npattern four x...x...x...x...\nsection a\n  kick four 1\n", "t", {{"a", 0}});
    ASSERT_TRUE(result.ok()) << result.error;
    const Arrangement arrangement = arrange(result.score);
    ASSERT_EQ(arrangement.notes.size(), 308u);
    for (std::size_t beat = 0; beat < arrangement.notes.size(); ++beat)
        ASSERT_EQ(arrangement.notes[beat].start, std::llround(beat * 60.0 / 97.0 * 44100.0)) << "beat " << beat;
    EXPECT_EQ(arrangement.notes.back().start, 8'374'454);  // beat 307: 812,322,000 / 97 rounded
    // 308 × 60 × 44100 / 97 is about 8,401,731.96, which rounds up.
    EXPECT_EQ(arrangement.music_samples, 8'401'732);        // beat 308
}

TEST(Arrangement, HoldsGlidesRestsAndChordsBecomeNotes) {
    // Section a plays chords, bass, half-gain lead to beat 4 and a pad an octave up; section b
    // moves up two semitones and plays bass to beat 4 only.
    const Score score = parse_ok(
        "section a\n  chords p\n  bass line 1\n  lead m 0.5 to 4\n  pad - 1 octave 1\n"
        "section b\n  transpose 2\n  chords p\n  bass line 1 to 4\n");
    const Arrangement arrangement = arrange(score);
    std::vector<const Note*> bass, lead, pad;
    for (const Note& note : arrangement.notes) {
        if (note.instrument == Instrument::bass) bass.push_back(&note);
        if (note.instrument == Instrument::lead) lead.push_back(&note);
        if (note.instrument == Instrument::pad) pad.push_back(&note);
    }
    // "r-o.r---........" over Am and F, then a bar of Am moved up a tone.
    ASSERT_EQ(bass.size(), 9u);
    EXPECT_EQ(bass[0]->pitches, std::vector<int>{33});  // A1, held two steps
    // A step is a quarter beat, so two steps last half a beat.
    EXPECT_EQ(bass[0]->length, beat_sample(0.5, 97));
    EXPECT_EQ(bass[1]->pitches, std::vector<int>{45});  // the octave
    EXPECT_EQ(bass[1]->start, beat_sample(0.5, 97));
    // The third note's length is the difference of two rounded starts, matching how starts are
    // placed.
    EXPECT_EQ(bass[2]->length, beat_sample(2.0, 97) - beat_sample(1.0, 97));
    EXPECT_EQ(bass[3]->pitches, std::vector<int>{29});  // F1 in the second bar
    EXPECT_EQ(bass[6]->pitches, std::vector<int>{35});  // B1: A moved up a tone
    EXPECT_EQ(bass[6]->start, beat_sample(8.0, 97));
    // "A4:4~ C5:4 r:4 E5:4" for one bar: a glide A4 to C5, then E5 alone, at half gain.
    ASSERT_EQ(lead.size(), 2u);
    // The tilde joins A4 into C5: pitch_at gives each pitch's offset, and C5 starts one beat in.
    EXPECT_EQ(lead[0]->pitches, (std::vector<int>{69, 72}));
    EXPECT_EQ(lead[0]->pitch_at, (std::vector<long long>{0, beat_sample(1.0, 97)}));
    EXPECT_EQ(lead[0]->length, beat_sample(2.0, 97));
    EXPECT_EQ(lead[1]->pitches, std::vector<int>{76});
    EXPECT_EQ(lead[1]->start, beat_sample(3.0, 97));
    EXPECT_DOUBLE_EQ(lead[1]->amplitude, 0.5);
    // One pad chord per bar of section a, an octave up.
    ASSERT_EQ(pad.size(), 2u);
    // These are the voicings from the voicing test raised 12 semitones: 57 60 64 becomes 69 72 76,
    // and 57 60 65 becomes 69 72 77.
    EXPECT_EQ(pad[0]->pitches, (std::vector<int>{69, 72, 76}));
    EXPECT_EQ(pad[1]->pitches, (std::vector<int>{69, 72, 77}));
    EXPECT_EQ(pad[1]->length, beat_sample(8.0, 97) - beat_sample(4.0, 97));
}

TEST(Arrangement, GainAndCutoffRampAcrossTheLine) {
    // The kick plays only in section a, whose 8 beats carry one hit each and are the span of both
    // ramps.
    const Score score = parse_ok("section a\n  kick four 0>1 cutoff 100>500\nsection b\n");
    const Arrangement arrangement = arrange(score);
    ASSERT_EQ(arrangement.notes.size(), 8u);
    EXPECT_DOUBLE_EQ(arrangement.notes[0].amplitude, 0.0);
    EXPECT_DOUBLE_EQ(arrangement.notes[4].amplitude, 0.5);
    const CutoffRamp& cutoff = arrangement.notes[0].cutoff;
    // Halfway through, at beat 4, the cutoff is 100 + 0.5 × (500 − 100) = 300.
    EXPECT_NEAR(cutoff.at(beat_sample(4.0, 97), 0.0), 300.0, 0.01);
    EXPECT_DOUBLE_EQ(cutoff.at(beat_sample(12.0, 97), 0.0), 500.0);  // held after the line
    // An empty ramp returns the fallback given.
    EXPECT_DOUBLE_EQ(CutoffRamp{}.at(0, 42.0), 42.0);
}

TEST(Render, SameScoreSameBytesAndKicksStartOnTheirSample) {
    const Score score = parse_ok("section a\n  kick four 1\n  chords p\n  pad - 0.5\n  lead m 0.5\nsection b\n  hat four 1\n");
    const Arrangement arrangement = arrange(score);
    StereoBuffer first = render(arrangement);
    ASSERT_EQ(first.frames(), static_cast<std::size_t>(arrangement.total_samples));
    StereoBuffer second = render(arrangement);
    master(first, MasterTarget{});
    master(second, MasterTarget{});
    // Rendering and mastering twice must give identical bytes.
    EXPECT_EQ(wav_bytes(first), wav_bytes(second));
    const std::string wav = wav_bytes(first);
    // A 44-byte header plus four bytes per stereo frame.
    EXPECT_EQ(wav.size(), 44 + 4 * first.frames());
    EXPECT_EQ(wav.substr(0, 4), "RIFF");

    // One kick a bar: silence until the second kick, which starts exactly on beat 4.
    const StereoBuffer kicks = render(arrange(parse_ok("pattern bar x...............\nsection a\n  kick bar 1\nsection b\n")));
    const long long beat4 = beat_sample(4.0, 97);
    // The 10,000 samples just before beat 4 must be silent and the sample on beat 4 must not, so
    // the kick starts neither early nor late.
    for (long long n = beat4 - 10000; n < beat4; ++n) ASSERT_LT(std::fabs(kicks.left[n]), 1e-6f) << n;
    EXPECT_GT(std::fabs(kicks.left[beat4]), 1e-3f);
}

TEST(Master, LoudnessFollowsTheStandardAndIgnoresSilence) {
    // A 1 kHz sine in both channels reads its own level in LUFS.
    EXPECT_NEAR(integrated_loudness(sine(0.1, 1000.0, 0.0, 5.0)), -20.0, 0.05);
    StereoBuffer gated = sine(0.1, 1000.0, 0.0, 5.0);
    // Padding with zeros doubles the length, so half the audio is silence.
    gated.left.resize(gated.frames() * 2, 0.0f);
    gated.right.resize(gated.left.size(), 0.0f);
    // The silent half is gated out (ungated it would read -23); only the blocks
    // straddling the edge pull a little.
    EXPECT_NEAR(integrated_loudness(gated), -20.0, 0.2);
    EXPECT_TRUE(std::isinf(integrated_loudness(sine(0.0, 1000.0, 0.0, 2.0))));
    // Low frequencies weigh less than 1 kHz.
    EXPECT_LT(integrated_loudness(sine(0.1, 40.0, 0.0, 5.0)), -21.0);
}

TEST(Master, TruePeakSeesBetweenTheSamples) {
    // At a quarter of the sample rate and 45 degrees, every sample lands at 0.707 of the crest.
    const StereoBuffer audio = sine(0.9, kSampleRate / 4.0, kPi / 4.0, 1.0);
    // 0.9 × √0.5 is about 0.636, far below the true crest.
    EXPECT_NEAR(sample_peak(audio), 0.9 * std::sqrt(0.5), 1e-4);
    // The true peak should come within 0.15 dB of the 0.9 crest.
    EXPECT_NEAR(20.0 * std::log10(true_peak(audio) / 0.9), 0.0, 0.15);
}

TEST(Master, MeetsTheLoudnessTargetUnderTheCeiling) {
    StereoBuffer audio = sine(0.05, 220.0, 0.0, 6.0);
    // A 0.9 spike every 11,025 frames pushes the peak far above the quiet sine.
    for (std::size_t n = 0; n < audio.frames(); n += 11025) audio.left[n] = audio.right[n] = 0.9f;  // spikes
    // Target -14 LUFS with a -2.5 dB true-peak ceiling.
    const MasterReport report = master(audio, MasterTarget{-14.0, -2.5});
    EXPECT_NEAR(report.loudness_lufs, -14.0, 0.05);
    EXPECT_NEAR(integrated_loudness(audio), -14.0, 0.05);
    EXPECT_LE(20.0 * std::log10(true_peak(audio)), -2.5 + 1e-3);
    // The 0.05 sine is quieter than the target, so mastering must raise the gain.
    EXPECT_GT(report.gain_db, 0.0);
}
