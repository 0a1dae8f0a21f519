// The particle ring: how many particles a frame emits and where the next
// emission starts.
#pragma once

#include <cstdint>

// Particle slots, a ring the emitter overwrites oldest first.
inline constexpr std::int32_t kParticleCount = 1 << 20;

// Particles to emit this frame for an emit rate: rate x 10000 truncated toward
// zero, never negative.
std::int32_t emit_count(float rate);

// The next free slot after emitting count_1 + count_2 particles from first.
std::int32_t next_first_to_emit(std::int32_t first, std::int32_t count_1, std::int32_t count_2);
