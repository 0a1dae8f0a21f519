// The start-up texture-binding check, which runs at every start: one 2x2
// draw and readback in the engine's mode, with its program build.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/engine.h"
#include "base/log.h"
#include "graph/texture_check.h"
#include "support/log_capture.h"

namespace {

void texture_check(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    LogCapture quiet;
    Engine engine(64, 48, DisplayMode::hidden, "bench", 32, 24);
    if (!engine.ready()) {
        state.SkipWithError("no GL context");
        return;
    }
    for (auto _ : state) {
        const TextureCheck check = check_texture_binding();
        benchmark::DoNotOptimize(check.passed);
        quiet.clear();
    }
}
BENCHMARK(texture_check)->Unit(benchmark::kMillisecond);

}  // namespace
