#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <vector>

#include "demo/particles.h"
#include "demo/emission.h"
#include "demo/twister.h"

namespace {

// The demo's numbers as the standard library draws them, one at a time.
float reference_value(std::mt19937& rng) { return 2.0f * uniform_unit(rng) - 1.0f; }

std::vector<TwisterPath> paths_here() {
    std::vector<TwisterPath> paths{TwisterPath::portable};
    if (avx2_twister_available()) paths.push_back(TwisterPath::avx2);
    return paths;
}

// Index of the first value whose bits differ, or -1.
long first_difference(const float* expected, const float* got, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (std::memcmp(expected + i, got + i, sizeof(float)) != 0) return static_cast<long>(i);
    return -1;
}

std::uint32_t untemper(std::uint32_t out) {
    std::uint32_t y = out;
    for (int i = 0; i < 32; ++i) y = out ^ (y >> 18);
    std::uint32_t x = y;
    for (int i = 0; i < 32; ++i) x = y ^ ((x << 15) & 0xefc60000u);
    y = x;
    for (int i = 0; i < 32; ++i) x = y ^ ((x << 7) & 0x9d2c5680u);
    y = x;
    for (int i = 0; i < 32; ++i) x = y ^ (x >> 11);
    return x;
}

}  // namespace

// Every value of the noise texture and of the particle data, on every path
// this processor has, against one pass of the standard library.
TEST(Twister, WholeNoiseAndParticleDataMatchTheStandardLibrary) {
    const std::vector<TwisterPath> paths = paths_here();
    if (paths.size() == 1) std::printf("no AVX2 here: the portable path only\n");
    std::mt19937 reference;
    std::vector<std::mt19937> engines(paths.size());
    std::vector<SignedUnitStream> streams;
    for (std::size_t p = 0; p < paths.size(); ++p) {
        streams.push_back(open_signed_units(engines[p], paths[p]));
        ASSERT_EQ(streams[p].path, paths[p]);
    }
    const std::size_t slab_floats = static_cast<std::size_t>(kNoiseSize) * kNoiseSize * kNoiseSlabDepth * 4;
    std::vector<float> expected(slab_floats), got(slab_floats);
    for (int slab = 0; slab < kNoiseSize / kNoiseSlabDepth; ++slab) {
        for (std::size_t i = 0; i < slab_floats; ++i) {
            const float u = reference_value(reference);
            expected[i] = (i % 4 == 3) ? u * 0.2f + 0.8f : u;
        }
        for (std::size_t p = 0; p < paths.size(); ++p) {
            draw_noise_texels(streams[p], got.data(), slab_floats / 4);
            ASSERT_EQ(first_difference(expected.data(), got.data(), slab_floats), -1)
                << "noise slab " << slab << ", path " << static_cast<int>(paths[p]);
        }
    }
    // Positions, then velocities: (a, c, b, w) from draws a, b, c.
    std::vector<Vector<4, float>> expected_vectors(kParticleCount);
    for (float w : {-1.0f, 1.0f}) {
        for (auto& v : expected_vectors) {
            const float a = reference_value(reference), b = reference_value(reference), c = reference_value(reference);
            v = {a, c, b, w};
        }
        for (std::size_t p = 0; p < paths.size(); ++p) {
            std::vector<float> abc(3u * kParticleCount);
            draw_signed_units(streams[p], abc.data(), abc.size());
            std::vector<Vector<4, float>> vectors(kParticleCount);
            for (std::size_t i = 0; i < vectors.size(); ++i) vectors[i] = {abc[3 * i], abc[3 * i + 2], abc[3 * i + 1], w};
            ASSERT_EQ(first_difference(&expected_vectors[0].x, &vectors[0].x, 4u * kParticleCount), -1)
                << "particles w " << w << ", path " << static_cast<int>(paths[p]);
        }
    }
    // Handed back, each engine goes on exactly where the standard one is.
    for (std::size_t p = 0; p < paths.size(); ++p) close_signed_units(streams[p], engines[p]);
    for (int i = 0; i < 1500; ++i) {
        const float next = uniform_unit(reference);
        for (auto& engine : engines) ASSERT_EQ(uniform_unit(engine), next) << i;
    }
}

// Taken over mid-block, in runs that cross block edges, and particle
// buffers built whole: still the standard numbers.
TEST(Twister, RunsOfAnySizeFromAnyPositionMatch) {
    for (TwisterPath path : paths_here()) {
        std::mt19937 reference, engine;
        for (int i = 0; i < 1000; ++i) reference_value(reference), reference_value(engine);
        SignedUnitStream stream = open_signed_units(engine, path);
        for (std::size_t run : {1u, 7u, 623u, 624u, 625u, 1249u, 3u}) {
            std::vector<float> got(run), expected(run);
            draw_signed_units(stream, got.data(), run);
            for (float& value : expected) value = reference_value(reference);
            ASSERT_EQ(first_difference(expected.data(), got.data(), run), -1) << run;
        }
        close_signed_units(stream, engine);
        EXPECT_EQ(engine, reference);
    }
}

// Words near 2^32 round up to u = 1, which the standard library turns into
// the float below 1; ties in the word-to-float rounding go to even.
TEST(Twister, WordsThatRoundUpFollowTheStandardRule) {
    const std::uint32_t words[8] = {0xffffffffu, 0xffffff80u, 0xffffff7fu, 0x01000001u,
                                    0x01000003u, 0x00000000u, 0x80000080u, 0xfffffe80u};
    // With words 0 and 1 of a block zero, the next block's word k is word 397 + k.
    std::stringstream text;
    for (int k = 0; k < kTwisterWords; ++k) text << ((k >= 397 && k < 405) ? untemper(words[k - 397]) : 0u) << ' ';
    text << kTwisterWords;
    std::mt19937 crafted;
    text >> crafted;
    for (TwisterPath path : paths_here()) {
        std::mt19937 reference = crafted;
        SignedUnitStream stream = open_signed_units(crafted, path);
        float got[16], expected[16];
        draw_signed_units(stream, got, 16);
        for (float& value : expected) value = reference_value(reference);
        EXPECT_EQ(first_difference(expected, got, 16), -1) << static_cast<int>(path);
        EXPECT_EQ(got[0], 2.0f * 0x1.fffffep-1f - 1.0f);
    }
}
