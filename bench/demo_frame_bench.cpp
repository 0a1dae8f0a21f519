// Frame time of the whole demo, section by section of the soundtrack, at
// 640x360 on the machine's OpenGL (Mesa llvmpipe here): each iteration
// composes one frame at the next of 48 beats spread over the section, shows
// it and waits for the GL to finish. Assets come from ./assets when present
// (to time a variant), else from the source tree.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "demo/timeline.h"
#include "gl/gl_loader.h"
#include "score.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 360;
constexpr int kFramesPerSection = 48;

struct Section {
    std::string name;
    float first = 0.0f;
    float last = 0.0f;
};

// Sections of the soundtrack from its sections file, or from the file
// VELMORA_BENCH_SECTIONS names, to time other spans. A file that can't be
// read ends the benchmark with the reader's message.
std::vector<Section> read_sections() {
    const char* other = std::getenv("VELMORA_BENCH_SECTIONS");
    const synth::SectionsResult read = synth::read_sections(other ? other : VELMORA_SECTIONS_FILE);
    if (!read.ok()) {
        std::fprintf(stderr, "demo_frame_bench: %s\n", read.error.c_str());
        std::exit(1);
    }
    std::vector<Section> sections;
    for (const synth::SectionMark& mark : read.sections)
        sections.push_back(Section{mark.name, static_cast<float>(mark.first_beat), 0.0f});
    for (std::size_t i = 0; i < sections.size(); ++i)
        sections[i].last = i + 1 < sections.size() ? sections[i + 1].first : kLastBeat;
    return sections;
}

DemoScene& demo_scene() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    static Engine engine(kWidth, kHeight, DisplayMode::hidden, "Velmora frame bench", 32, 24);
    static DemoScene scene(engine);
    static const bool built = build_demo_graph(scene);
    if (!built) std::abort();
    return scene;
}

void BM_DemoSection(benchmark::State& state, const Section& section) {
    DemoScene& scene = demo_scene();
    int frame = 0;
    for (auto _ : state) {
        const float step = (section.last - section.first) / static_cast<float>(kFramesPerSection);
        const float t = section.first + step * (static_cast<float>(frame % kFramesPerSection) + 0.5f);
        compose_frame(scene, t);
        scene.engine.present();
        glFinish();
        ++frame;
    }
    state.SetLabel(std::to_string(static_cast<int>(section.first)) + "-" + std::to_string(static_cast<int>(section.last)) +
                   " beats");
}

const bool registered = [] {
    for (const Section& section : read_sections())
        benchmark::RegisterBenchmark(("DemoFrame/" + section.name).c_str(), BM_DemoSection, section)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(kFramesPerSection)
            ->UseRealTime();
    return true;
}();

}  // namespace
