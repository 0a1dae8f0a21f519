// The CPU side of one steady frame of the demo: from beat 176 on (one
// camera, overlay off), compose and present, nothing waited for. Run as is,
// GL draws nothing (GALLIUM_NOOP=1) and runs on a thread of its own
// (mesa_glthread=true), as many drivers do: the time is our side of the
// frame, with every stall a call that returns a value forces on the GL
// thread. Set either variable to 0 (or false) to time the real driver.
// Assets come from ./assets when present, else from the source tree.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "demo/demo.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 360;
constexpr float kFirstBeat = 176.0f;
constexpr float kBeatsPerFrame = 97.0f / 60.0f / 60.0f;  // 60 frames a second
constexpr int kFramesPlayed = 240;  // four seconds, all one camera

DemoScene& demo_scene() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("GALLIUM_NOOP", "1", 0);
    setenv("mesa_glthread", "true", 0);
    static Engine engine(kWidth, kHeight, DisplayMode::hidden, "Velmora steady frame bench", 32, 24);
    static DemoScene scene(engine);
    static const bool built = build_demo_graph(scene);
    if (!built) std::abort();
    return scene;
}

void BM_SteadyFrame(benchmark::State& state) {
    DemoScene& scene = demo_scene();
    int frame = 0;
    for (auto _ : state) {
        compose_frame(scene, kFirstBeat + kBeatsPerFrame * static_cast<float>(frame % kFramesPlayed));
        scene.engine.present();
        ++frame;
    }
}
BENCHMARK(BM_SteadyFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
