// Demo time and the small rules of a frame that are pure arithmetic: beats
// from the music clock, the end of the demo, emit counts, the particle ring
// and the cross-fade weight.
#pragma once

#include <cstdint>

#include "demo/animation.h"
#include "math/matrix.h"

// The single-precision value of 97 / 60: beats per second of the track.
inline constexpr double kBeatsPerSecond = 1.6166666746139526;
// The demo ends after this beat.
inline constexpr float kLastBeat = 308.0f;
// Particle slots, a ring the emitter overwrites oldest first.
inline constexpr std::int32_t kParticleCount = 1 << 20;

// Beat time of a music position: the product in double, then rounded to float.
float beats_at(double seconds);

// Particles to emit this frame for an emit rate: rate x 10000 truncated toward
// zero, never negative.
std::int32_t emit_count(float rate);

// The next free slot after emitting count_1 + count_2 particles from first.
std::int32_t next_first_to_emit(std::int32_t first, std::int32_t count_1, std::int32_t count_2);

// Weight of the secondary camera in the cross-fade for a camera blend.
float fade_scale(const PoseBlend& cameras);

// World to clip for a camera record at t, moved by shake (the camera moves,
// not the scene): the camera's unit square onto clip space, z scaled by 0.2.
Matrix4 shaken_camera(const Animation& camera, float t, Vector<2, float> shake);
