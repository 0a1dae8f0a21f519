// Start-up and per-frame costs of the demo on the test scene: the random
// data drawn at start-up, Engine-ready-to-first-frame, and one composed
// frame (its CPU side, and until the GPU has finished it).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "demo/demo.h"
#include "demo/particles.h"
#include "demo/emission.h"
#include "base/log.h"
#include "support/scene.h"
#include "support/log_capture.h"

namespace {

void BM_NoiseTexels(benchmark::State& state) {
    for (auto _ : state) {
        std::mt19937 rng;
        benchmark::DoNotOptimize(make_noise_texels(rng).data());
    }
}
BENCHMARK(BM_NoiseTexels)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ParticleStart(benchmark::State& state) {
    for (auto _ : state) {
        std::mt19937 rng;
        benchmark::DoNotOptimize(make_particle_start(rng, kParticleCount).positions.data());
    }
}
BENCHMARK(BM_ParticleStart)->Unit(benchmark::kMillisecond)->Iterations(3);

// A demo on the test scene in a scratch folder, at 320 x 180, hidden.
struct BenchDemo {
    BenchDemo() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        std::filesystem::create_directories("demo_bench_scene");
        std::filesystem::current_path("demo_bench_scene");
        write_test_scene("demo.direction");
        engine = std::make_unique<Engine>(320, 180, DisplayMode::hidden, "bench", 32, 24);
        scene = std::make_unique<DemoScene>(*engine);
    }
    ~BenchDemo() {
        glDeleteTextures(1, &scene->noise);
        scene.reset();
        engine.reset();
        std::filesystem::current_path("..");
    }
    std::unique_ptr<Engine> engine;
    std::unique_ptr<DemoScene> scene;
};

// From a ready Engine to the first presented frame of the demo.
void BM_StartUpToFirstFrame(benchmark::State& state) {
    LogCapture quiet;
    for (auto _ : state) {
        BenchDemo demo;
        const auto started = std::chrono::steady_clock::now();
        build_demo_graph(*demo.scene);
        compose_frame(*demo.scene, 0.0f);
        demo.engine->present();
        glFinish();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }
}
BENCHMARK(BM_StartUpToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

void BM_ComposeFrame(benchmark::State& state) {
    LogCapture quiet;
    BenchDemo demo;
    build_demo_graph(*demo.scene);
    const bool wait_for_gpu = state.range(0) != 0;
    float t = 0.0f;
    for (auto _ : state) {
        compose_frame(*demo.scene, t);
        if (wait_for_gpu) glFinish();
        t += 0.1f;
        state.PauseTiming();
        glFinish();
        demo.engine->present();
        glFinish();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ComposeFrame)->Arg(0)->Arg(1)->ArgName("until_gpu_done")->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
