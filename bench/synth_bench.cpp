// Making the soundtrack: the whole piece from score to mastered samples, and
// its parts, so a slower voice or effect shows where it went.
#include <benchmark/benchmark.h>

#include <stdexcept>

#include "arrangement.h"
#include "master.h"
#include "render.h"
#include "score.h"

namespace {

const synth::Score& track_score() {
    // Read once, on the first call, and shared by every benchmark; a score that fails to read
    // throws with the reader's message.
    static const synth::Score score = [] {
        const synth::ScoreResult result = synth::read_score(VELMORA_SOURCE_ROOT "/tools/synth/track.score");
        if (!result.ok()) throw std::runtime_error(result.error);
        return result.score;
    }();
    return score;
}

double audio_seconds(const synth::Arrangement& arrangement) {
    // Length of the arranged piece in seconds, from its sample count and the synthesiser's sample
    // rate.
    return static_cast<double>(arrangement.total_samples) / synth::kSampleRate;
}

void BM_SynthesiseWholePiece(benchmark::State& state) {
    double seconds = 0.0;
    for (auto _ : state) {
        const synth::Arrangement arrangement = synth::arrange(track_score());
        synth::StereoBuffer audio = synth::render(arrangement);
        synth::master(audio, synth::MasterTarget{});
        benchmark::DoNotOptimize(audio.left.data());
        seconds = audio_seconds(arrangement);
    }
    // Reported next to the time, so the run shows how many seconds of audio the measured time
    // made.
    state.counters["audio_s"] = seconds;
}
// A single iteration, since the whole piece is timed in seconds.
BENCHMARK(BM_SynthesiseWholePiece)->Unit(benchmark::kSecond)->Iterations(1);

void BM_ArrangeScore(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(synth::arrange(track_score()).notes.data());
}
BENCHMARK(BM_ArrangeScore)->Unit(benchmark::kMillisecond);

// Loudness search and limiting over the first theme's 40 seconds.
void BM_MasterFortySeconds(benchmark::State& state) {
    synth::Arrangement arrangement = synth::arrange(track_score());
    // Beats 64 and 128, turned into sample positions at the arrangement's tempo.
    const long long start = synth::beat_sample(64, arrangement.tempo);
    const long long end = synth::beat_sample(128, arrangement.tempo);
    std::vector<synth::Note> notes;
    // Keeps notes that start inside the span, shifted to start from zero; a note starting before
    // beat 64 is dropped even if it still sounds there.
    for (synth::Note note : arrangement.notes)
        if (note.start >= start && note.start < end) {
            note.start -= start;
            notes.push_back(note);
        }
    arrangement.notes = notes;
    // Both lengths are set to the span, so the render makes only those samples.
    arrangement.total_samples = arrangement.music_samples = end - start;
    const synth::StereoBuffer mix = synth::render(arrangement);
    for (auto _ : state) {
        // Each iteration masters a fresh copy of the same mix, so none works on samples an earlier
        // one already mastered.
        synth::StereoBuffer audio = mix;
        synth::master(audio, synth::MasterTarget{});
        benchmark::DoNotOptimize(audio.left.data());
    }
}
BENCHMARK(BM_MasterFortySeconds)->Unit(benchmark::kMillisecond);

}  // namespace
