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
