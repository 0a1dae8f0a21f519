// The start-up random data against the memory floor, from one run:
// "noise and particles: X ms, memory floor: Y ms, ratio Z". The generation
// writes the 67,108,864 noise floats and the 2 x 2^20 particle vectors into
// memory already paged in; the floor writes the same bytes there with a
// plain fill. Each is the median of five. --portable forces the portable
// twister, --standard draws through std::uniform_real_distribution as the
// demo once did.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "demo/emission.h"
#include "demo/particles.h"
#include "demo/twister.h"

namespace {

using Clock = std::chrono::steady_clock;

template <typename Work>
double median_ms(Work work) {
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        const Clock::time_point started = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
    }
    std::sort(times.begin(), times.end());
    return times[2];
}

void draw_standard(float* noise, std::size_t noise_floats, Vector<4, float>* particles, std::size_t vectors) {
    std::mt19937 rng;
    for (std::size_t i = 0; i < noise_floats; ++i) {
        const float u = 2.0f * uniform_unit(rng) - 1.0f;
        noise[i] = (i % 4 == 3) ? u * 0.2f + 0.8f : u;
    }
    for (std::size_t i = 0; i < vectors; ++i) {
        const float a = 2.0f * uniform_unit(rng) - 1.0f;
        const float b = 2.0f * uniform_unit(rng) - 1.0f;
        const float c = 2.0f * uniform_unit(rng) - 1.0f;
        particles[i] = {a, c, b, i < vectors / 2 ? -1.0f : 1.0f};
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool standard = argc > 1 && std::strcmp(argv[1], "--standard") == 0;
    const TwisterPath path =
        (argc > 1 && std::strcmp(argv[1], "--portable") == 0) ? TwisterPath::portable : best_twister_path();
    const std::size_t noise_floats = static_cast<std::size_t>(kNoiseSize) * kNoiseSize * kNoiseSize * 4;
    const std::size_t vectors = 2 * static_cast<std::size_t>(kParticleCount);
    std::vector<float> noise(noise_floats, 0.0f);
    std::vector<Vector<4, float>> particles(vectors);

    const double generation = median_ms([&] {
        if (standard) return draw_standard(noise.data(), noise_floats, particles.data(), vectors);
        std::mt19937 rng;
        SignedUnitStream stream = open_signed_units(rng, path);
        draw_noise_texels(stream, noise.data(), noise_floats / 4);
        draw_particle_vectors(stream, particles.data(), vectors / 2, -1.0f);
        draw_particle_vectors(stream, particles.data() + vectors / 2, vectors / 2, 1.0f);
        close_signed_units(stream, rng);
    });
    float checksum = noise[12345] + particles[54321].x;
    const double floor = median_ms([&] {
        std::fill(noise.begin(), noise.end(), checksum);
        std::fill(particles.begin(), particles.end(), Vector<4, float>{checksum, checksum, checksum, checksum});
        checksum += 1.0f;
    });
    std::printf("noise and particles: %.1f ms, memory floor: %.1f ms, ratio %.2f\n", generation, floor,
                generation / floor);
    std::fprintf(stderr, "(%s)\n",
                 standard ? "standard library" : (path == TwisterPath::avx2 ? "AVX2 twister" : "portable twister"));
    return 0;
}
