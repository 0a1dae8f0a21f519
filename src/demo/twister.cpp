// A vectorised std::mt19937 with the standard library's float rule.
#include "demo/twister.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <sstream>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define VELMORA_TWISTER_X86 1
#include <immintrin.h>
#endif

namespace {

constexpr int kN = kTwisterWords;
constexpr int kM = 397;
constexpr std::uint32_t kMatrixA = 0x9908b0dfu;
constexpr std::uint32_t kUpperMask = 0x80000000u;
constexpr std::uint32_t kLowerMask = 0x7fffffffu;
// What libstdc++ returns instead of a u that rounded up to 1.
constexpr float kBelowOne = 0x1.fffffep-1f;

std::uint32_t twist(std::uint32_t word, std::uint32_t next_word, std::uint32_t far_word) {
    const std::uint32_t y = (word & kUpperMask) | (next_word & kLowerMask);
    return far_word ^ (y >> 1) ^ ((0u - (y & 1u)) & kMatrixA);
}

// The next block in place, in the order libstdc++ computes it.
void regenerate_portable(std::uint32_t* x) {
    for (int k = 0; k < kN - kM; ++k) x[k] = twist(x[k], x[k + 1], x[k + kM]);
    for (int k = kN - kM; k < kN - 1; ++k) x[k] = twist(x[k], x[k + 1], x[k + kM - kN]);
    x[kN - 1] = twist(x[kN - 1], x[0], x[kM - 1]);
}

// Tempered word to 2u - 1. The word becomes a float with one rounding from
// two exact halves (as fast as a signed conversion, and the same value).
float signed_unit(std::uint32_t word) {
    std::uint32_t y = word;
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    const float high = static_cast<float>(static_cast<std::int32_t>(y >> 16)) * 65536.0f;
    const float scaled = (high + static_cast<float>(static_cast<std::int32_t>(y & 0xffffu))) * 0x1p-32f;
    // Exactly the words from 2^32 - 128 up round to 2^32, so u to 1; one
    // less in the bits of 1.0f is the float below it (no branch: the loop vectorises).
    const std::uint32_t rounded_up = (y + 128u) < y ? 1u : 0u;
    const float u = std::bit_cast<float>(std::bit_cast<std::uint32_t>(scaled) - rounded_up);
    return 2.0f * u - 1.0f;
}

void convert_portable(const std::uint32_t* x, float* values) {
    for (int k = 0; k < kN; ++k) values[k] = signed_unit(x[k]);
}

// Noise components from values: every fourth (the alpha) is v * 0.2 + 0.8.
// first is the index of out[0] among the texture's floats, modulo 4.
void noise_portable(const float* values, float* out, std::size_t count, std::size_t first) {
    std::size_t k = 0;
    for (; k < count && (first + k) % 4 != 0; ++k) out[k] = ((first + k) % 4 == 3) ? values[k] * 0.2f + 0.8f : values[k];
    for (; k + 4 <= count; k += 4) {
        out[k] = values[k];
        out[k + 1] = values[k + 1];
        out[k + 2] = values[k + 2];
        out[k + 3] = values[k + 3] * 0.2f + 0.8f;
    }
    for (; k < count; ++k) out[k] = ((first + k) % 4 == 3) ? values[k] * 0.2f + 0.8f : values[k];
}

#ifdef VELMORA_TWISTER_X86

// No FMA in these: the alpha must round after the product and after the sum.
__attribute__((target("avx2"))) __m256i twist8(__m256i word, __m256i next_word, __m256i far_word) {
    const __m256i y = _mm256_or_si256(_mm256_and_si256(word, _mm256_set1_epi32(static_cast<int>(kUpperMask))),
                                      _mm256_and_si256(next_word, _mm256_set1_epi32(static_cast<int>(kLowerMask))));
    const __m256i odd = _mm256_srai_epi32(_mm256_slli_epi32(y, 31), 31);
    const __m256i matrix = _mm256_and_si256(odd, _mm256_set1_epi32(static_cast<int>(kMatrixA)));
    return _mm256_xor_si256(_mm256_xor_si256(far_word, _mm256_srli_epi32(y, 1)), matrix);
}

__attribute__((target("avx2"))) __m256i load8(const std::uint32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("avx2"))) void store8(std::uint32_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// Eight words at a time; each word reads only words already final for this
// block (below it) or still from the last one (above it), as in the scalar loop.
__attribute__((target("avx2"))) void regenerate_avx2(std::uint32_t* x) {
    int k = 0;
    for (; k + 8 <= kN - kM; k += 8) store8(x + k, twist8(load8(x + k), load8(x + k + 1), load8(x + k + kM)));
    for (; k < kN - kM; ++k) x[k] = twist(x[k], x[k + 1], x[k + kM]);
    for (; k + 8 <= kN - 1; k += 8) store8(x + k, twist8(load8(x + k), load8(x + k + 1), load8(x + k + kM - kN)));
    for (; k < kN - 1; ++k) x[k] = twist(x[k], x[k + 1], x[k + kM - kN]);
    x[kN - 1] = twist(x[kN - 1], x[0], x[kM - 1]);
}

__attribute__((target("avx2"))) void convert_avx2(const std::uint32_t* x, float* values) {
    const __m256i low16 = _mm256_set1_epi32(0xffff);
    for (int k = 0; k < kN; k += 8) {
        __m256i y = load8(x + k);
        y = _mm256_xor_si256(y, _mm256_srli_epi32(y, 11));
        y = _mm256_xor_si256(y, _mm256_and_si256(_mm256_slli_epi32(y, 7), _mm256_set1_epi32(0x9d2c5680)));
        y = _mm256_xor_si256(
            y, _mm256_and_si256(_mm256_slli_epi32(y, 15), _mm256_set1_epi32(static_cast<int>(0xefc60000u))));
        y = _mm256_xor_si256(y, _mm256_srli_epi32(y, 18));
        // The unsigned word as a float with one rounding: high half times
        // 2^16 is exact, so only the sum rounds.
        const __m256 high = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(y, 16)), _mm256_set1_ps(65536.0f));
        const __m256 word = _mm256_add_ps(high, _mm256_cvtepi32_ps(_mm256_and_si256(y, low16)));
        const __m256 u = _mm256_min_ps(_mm256_mul_ps(word, _mm256_set1_ps(0x1p-32f)), _mm256_set1_ps(kBelowOne));
        _mm256_storeu_ps(values + k, _mm256_sub_ps(_mm256_add_ps(u, u), _mm256_set1_ps(1.0f)));
    }
}

__attribute__((target("avx2"))) void noise_avx2(const float* values, float* out, std::size_t count,
                                                std::size_t first) {
    // Lane l holds an alpha when (first + l) % 4 == 3; the pattern repeats every 8.
    alignas(32) std::int32_t lanes[8];
    for (int l = 0; l < 8; ++l) lanes[l] = ((first + static_cast<std::size_t>(l)) % 4 == 3) ? -1 : 0;
    const __m256 alpha = _mm256_castsi256_ps(_mm256_load_si256(reinterpret_cast<const __m256i*>(lanes)));
    const __m256 scale = _mm256_set1_ps(0.2f), offset = _mm256_set1_ps(0.8f);
    std::size_t k = 0;
    for (; k + 8 <= count; k += 8) {
        const __m256 v = _mm256_loadu_ps(values + k);
        const __m256 w = _mm256_add_ps(_mm256_mul_ps(v, scale), offset);
        _mm256_storeu_ps(out + k, _mm256_blendv_ps(v, w, alpha));
    }
    noise_portable(values + k, out + k, count - k, first + k);
}

#endif

void refill(SignedUnitStream& stream) {
#ifdef VELMORA_TWISTER_X86
    if (stream.path == TwisterPath::avx2) {
        regenerate_avx2(stream.state);
        convert_avx2(stream.state, stream.values);
        stream.next = 0;
        return;
    }
#endif
    regenerate_portable(stream.state);
    convert_portable(stream.state, stream.values);
    stream.next = 0;
}

// Hands out the stream in runs that stay inside one block.
template <typename Take>
void take_values(SignedUnitStream& stream, std::size_t count, Take take) {
    std::size_t done = 0;
    while (done < count) {
        if (stream.next == kN) refill(stream);
        const std::size_t run = std::min(count - done, static_cast<std::size_t>(kN - stream.next));
        take(stream.values + stream.next, done, run);
        stream.next += static_cast<int>(run);
        done += run;
    }
}

}  // namespace

bool avx2_twister_available() {
#ifdef VELMORA_TWISTER_X86
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

TwisterPath best_twister_path() { return avx2_twister_available() ? TwisterPath::avx2 : TwisterPath::portable; }

// The engine's text form is its 624 words; libstdc++ adds the index of the
// next word, and a block it has not used up yet is already computed.
SignedUnitStream open_signed_units(const std::mt19937& rng, TwisterPath path) {
    SignedUnitStream stream;
    stream.path = (path == TwisterPath::avx2 && avx2_twister_available()) ? TwisterPath::avx2 : TwisterPath::portable;
    std::stringstream text;
    text << rng;
    for (std::uint32_t& word : stream.state) text >> word;
    int next = kN;
    if (text >> next && next >= 0 && next < kN) {
        convert_portable(stream.state, stream.values);
        stream.next = next;
    }
    return stream;
}

void close_signed_units(const SignedUnitStream& stream, std::mt19937& rng) {
    std::stringstream text;
    for (std::uint32_t word : stream.state) text << word << ' ';
    text << stream.next;
    text >> rng;
}

void draw_signed_units(SignedUnitStream& stream, float* out, std::size_t count) {
    take_values(stream, count, [out](const float* values, std::size_t done, std::size_t run) {
        std::memcpy(out + done, values, run * sizeof(float));
    });
}

void draw_noise_texels(SignedUnitStream& stream, float* out, std::size_t texels) {
#ifdef VELMORA_TWISTER_X86
    const bool avx2 = stream.path == TwisterPath::avx2;
#else
    const bool avx2 = false;
#endif
    take_values(stream, texels * 4, [out, avx2](const float* values, std::size_t done, std::size_t run) {
#ifdef VELMORA_TWISTER_X86
        if (avx2) return noise_avx2(values, out + done, run, done);
#endif
        (void)avx2;
        noise_portable(values, out + done, run, done);
    });
}
