// velmora_synth: renders the soundtrack from its score into a WAV file.
//
//   velmora_synth tools/synth/track.score track.wav
//   velmora_synth --sections tools/synth/track.score assets/sections
//
// The second form writes only the demo's sections file, from the score's
// arrangement, without rendering any sound.
// The score names its sections file. The same score always gives the same
// bytes. Encoding to MP3 is the build's job (the `track` target).
#include <chrono>
#include <cstdio>
#include <string>

#include "arrangement.h"
#include "master.h"
#include "render.h"
#include "score.h"
#include "wav.h"

namespace {

int write_sections(const char* score_path, const char* out) {
    const synth::ScoreResult score = synth::read_score(score_path);
    if (!score.ok()) {
        std::fprintf(stderr, "velmora_synth: %s\n", score.error.c_str());
        return 1;
    }
    const std::string text = synth::sections_text(score.score);
    if (!synth::write_bytes(out, text)) {
        std::fprintf(stderr, "velmora_synth: couldn't write '%s'\n", out);
        return 1;
    }
    std::printf("velmora_synth: %zu sections -> %s\n", score.score.sections.size(), out);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--sections") return write_sections(argv[2], argv[3]);
    if (argc != 3) {
        std::fprintf(stderr, "usage: velmora_synth SCORE OUT.wav | velmora_synth --sections SCORE OUT\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const synth::ScoreResult score = synth::read_score(argv[1]);
    if (!score.ok()) {
        std::fprintf(stderr, "velmora_synth: %s\n", score.error.c_str());
        return 1;
    }
    const synth::Arrangement arrangement = synth::arrange(score.score);
    synth::StereoBuffer audio = synth::render(arrangement);
    const synth::MasterReport report = synth::master(audio, synth::MasterTarget{});
    if (!synth::write_bytes(argv[2], synth::wav_bytes(audio))) {
        std::fprintf(stderr, "velmora_synth: couldn't write '%s'\n", argv[2]);
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("velmora_synth: %zu sections, %zu notes, %.3f s of audio in %.2f s\n", score.score.sections.size(),
                arrangement.notes.size(), static_cast<double>(audio.frames()) / synth::kSampleRate, seconds);
    std::printf("velmora_synth: %.2f LUFS, true peak %.2f dBTP, master gain %+.2f dB -> %s\n", report.loudness_lufs,
                report.true_peak_dbtp, report.gain_db, argv[2]);
    return 0;
}
