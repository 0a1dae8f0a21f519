// The demo's random numbers in bulk: the words of std::mt19937, a block of
// 624 at a time, turned into floats exactly as
// std::uniform_real_distribution<float>(0, 1) turns them (libstdc++: one word
// per float, u = float(word) / 2^32, and a u that rounds up to 1 becomes the
// float just below 1), then into 2u - 1. The block is computed eight words
// at a time with AVX2 where the processor has it, else one at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>

enum class TwisterPath { portable, avx2 };

// True when this build and this processor can take the AVX2 path.
bool avx2_twister_available();
// AVX2 when available, else portable.
TwisterPath best_twister_path();

inline constexpr int kTwisterWords = 624;

// A twister taken over from a std::mt19937 until it is handed back.
struct SignedUnitStream {
    std::uint32_t state[kTwisterWords];  // the engine's current block of words, untempered
    float values[kTwisterWords];         // 2u - 1 for each word of the block
    int next = kTwisterWords;            // the block's first word not handed out
    TwisterPath path = TwisterPath::portable;
};

// Continues from rng's state: the first value is 2u - 1 of rng's next word.
SignedUnitStream open_signed_units(const std::mt19937& rng, TwisterPath path = best_twister_path());

// Leaves rng as if it had drawn every value the stream handed out.
void close_signed_units(const SignedUnitStream& stream, std::mt19937& rng);

// The next count values, 2u - 1 each, in [-1, 1).
void draw_signed_units(SignedUnitStream& stream, float* out, std::size_t count);

// The next texels * 4 values as RGBA noise texels: the first three
// components 2u - 1, the fourth (2u - 1) * 0.2 + 0.8.
void draw_noise_texels(SignedUnitStream& stream, float* out, std::size_t texels);
