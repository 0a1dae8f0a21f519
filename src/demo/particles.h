// The particle system's start-up data, all drawn from the demo's random
// engine in a fixed order: a 256^3 RGBA float noise texture (the flow field
// the simulation reads) and the start positions and velocities of the
// 2^20 particles (fourth position component -1: not emitted yet). The demo
// draws them straight into GL memory, slab by slab; nothing holds them whole.
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "demo/twister.h"
#include "graph/registry.h"
#include "math/vector.h"

inline constexpr int kNoiseSize = 256;
// Depth slices of the noise drawn and uploaded at a time (1 MB each).
inline constexpr int kNoiseSlabDepth = 4;

// A uniform float in [0, 1) from rng; the only way the demo draws numbers.
float uniform_unit(std::mt19937& rng);

// Creates a 3D RGBA32F texture, linear, repeating, no mipmaps, bound to the
// 3D target of unit 0 where it stays, and fills it with 256^3 noise texels
// from stream in memory order (draw_noise_texels), a slab at a time through
// a small ring of pixel-unpack buffers. Returns its name.
GLuint upload_noise_texture(SignedUnitStream& stream);

// The buffer of that name; when the name is free, a new buffer of count
// particle vectors written straight into its store. Each vector draws a,
// b, c (2u - 1) and holds (a, c, b, w). A taken name keeps its contents;
// the numbers are drawn all the same.
Buffer& make_particle_buffer(const std::string& name, SignedUnitStream& stream, int count, float w);

// The next count particle vectors from stream: draws a, b, c, holds (a, c, b, w).
void draw_particle_vectors(SignedUnitStream& stream, Vector<4, float>* out, std::size_t count, float w);

// The same numbers whole, for tests and benchmarks (the noise is 256 MB).
std::vector<float> make_noise_texels(std::mt19937& rng);

struct ParticleStart {
    std::vector<Vector<4, float>> positions;   // (a, c, b, -1)
    std::vector<Vector<4, float>> velocities;  // (a, c, b, 1)
};

// Positions first, then velocities; three draws (a, b, c) per particle.
ParticleStart make_particle_start(std::mt19937& rng, int count);
