// Decoding the whole soundtrack: what the music player costs at start-up.
#include <benchmark/benchmark.h>

#include "media/mp3_decode.h"

namespace {

void BM_DecodeSoundtrack(benchmark::State& state) {
    for (auto _ : state) {
        const Mp3DecodeResult decoded = decode_mp3(VELMORA_SOURCE_ROOT "/assets/track.mp3");
        if (!decoded.ok()) {
            state.SkipWithError(decoded.error.c_str());
            break;
        }
        benchmark::DoNotOptimize(decoded.audio.samples.data());
    }
}
BENCHMARK(BM_DecodeSoundtrack)->Unit(benchmark::kMillisecond);

}  // namespace

// Opening the sound device, starting playback and closing it again at once,
// as a one-frame run does, on a private PulseAudio server with a null sink
// that has gone to sleep in between (waking, it renders two seconds ahead).
// The time includes decoding the one-second track (about 1 ms).
#include <chrono>
#include <filesystem>
#include <thread>

#include "base/log.h"
#include "media/music_player.h"
#include "support/audio.h"
#include "support/sound_server.h"
#include "support/log_capture.h"

namespace {

void BM_SoundDeviceOpenPlayClose(benchmark::State& state) {
    static SoundServer server("/dev/null");
    if (!server.running()) {
        state.SkipWithError(server.error().c_str());
        return;
    }
    server.use_in_this_process();
    const std::string folder = std::filesystem::temp_directory_path() / "velmora-music-bench";
    std::filesystem::create_directories(folder);
    write_wav(folder + "/tone.wav", 44100, 2, std::vector<std::int16_t>(44100 * 2, 1000));
    if (encode_mp3(folder + "/tone.wav", folder + "/tone.mp3", "-b 128").exit_code != 0) {
        state.SkipWithError("lame failed");
        return;
    }
    LogCapture quiet;
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        state.ResumeTiming();
        MusicPlayer music(folder + "/tone.mp3", AudioOutput::device);
        if (!music.has_audio_device()) {
            state.SkipWithError(("no device: " + quiet.text()).c_str());
            break;
        }
        music.seek(0.0);
        music.play();
        benchmark::DoNotOptimize(music.position());
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SoundDeviceOpenPlayClose)->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace
