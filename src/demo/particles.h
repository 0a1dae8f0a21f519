// The particle system's start-up data, all drawn from the demo's random
// engine in a fixed order: a 256^3 RGBA float noise texture (the flow field
// the simulation reads) and the start positions and velocities of the
// 2^20 particles (fourth position component -1: not emitted yet).
#pragma once

#include <GL/gl.h>

#include <random>
#include <vector>

#include "math/vector.h"

inline constexpr int kNoiseSize = 256;

// A uniform float in [0, 1) from rng; the only way the demo draws numbers.
float uniform_unit(std::mt19937& rng);

// 256^3 texels of four floats in memory order: the first three components
// 2u - 1, the fourth (2u - 1) * 0.2 + 0.8.
std::vector<float> make_noise_texels(std::mt19937& rng);

// Uploads the texels as a 3D RGBA32F texture, linear, repeating, no mipmaps,
// bound to the 3D target of unit 0 where it stays; returns its name.
GLuint upload_noise_texture(const std::vector<float>& texels);

struct ParticleStart {
    std::vector<Vector<4, float>> positions;   // (a, c, b, -1)
    std::vector<Vector<4, float>> velocities;  // (a, c, b, 1)
};

// Positions first, then velocities; three draws (a, b, c) per particle.
ParticleStart make_particle_start(std::mt19937& rng, int count);
