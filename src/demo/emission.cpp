// Emit counts and the emission slot of the particle ring.
#include "demo/emission.h"

std::int32_t emit_count(float rate) {
    const float scaled = rate * 10000.0f;
    // Also keeps a huge or non-finite rate from overflowing the conversion.
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= static_cast<float>(kParticleCount)) return kParticleCount;
    return static_cast<std::int32_t>(scaled);
}

std::int32_t next_first_to_emit(std::int32_t first, std::int32_t count_1, std::int32_t count_2) {
    const std::int64_t next = static_cast<std::int64_t>(first) + count_1 + count_2;
    return static_cast<std::int32_t>(next % kParticleCount);
}
