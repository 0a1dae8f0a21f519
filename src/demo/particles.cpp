// Noise texture and particle start data.
#include "demo/particles.h"

#include "engine/gl_loader.h"

namespace {

Vector<4, float> random_vector(std::mt19937& rng, float w) {
    const float a = 2.0f * uniform_unit(rng) - 1.0f;
    const float b = 2.0f * uniform_unit(rng) - 1.0f;
    const float c = 2.0f * uniform_unit(rng) - 1.0f;
    return {a, c, b, w};
}

}  // namespace

float uniform_unit(std::mt19937& rng) { return std::uniform_real_distribution<float>(0.0f, 1.0f)(rng); }

std::vector<float> make_noise_texels(std::mt19937& rng) {
    std::vector<float> texels(static_cast<std::size_t>(kNoiseSize) * kNoiseSize * kNoiseSize * 4);
    for (std::size_t i = 0; i < texels.size(); ++i) {
        const float u = 2.0f * uniform_unit(rng) - 1.0f;
        texels[i] = (i % 4 == 3) ? u * 0.2f + 0.8f : u;
    }
    return texels;
}

GLuint upload_noise_texture(const std::vector<float>& texels) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_3D, texture);
    glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA32F, kNoiseSize, kNoiseSize, kNoiseSize, 0, GL_RGBA, GL_FLOAT, texels.data());
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_REPEAT);
    return texture;
}

ParticleStart make_particle_start(std::mt19937& rng, int count) {
    ParticleStart start;
    start.positions.reserve(static_cast<std::size_t>(count));
    start.velocities.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) start.positions.push_back(random_vector(rng, -1.0f));
    for (int i = 0; i < count; ++i) start.velocities.push_back(random_vector(rng, 1.0f));
    return start;
}
