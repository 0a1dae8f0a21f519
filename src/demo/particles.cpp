// Noise texture and particle start data.
#include "demo/particles.h"

#include <algorithm>

#include "gl/gl_loader.h"
#include "platform/platform.h"

namespace {

// With size 256 and a slab depth of 4, a slab is 256·256·4 = 262144 texels; at four floats (16
// bytes) each, that is 4194304 bytes.
constexpr std::size_t kSlabTexels = static_cast<std::size_t>(kNoiseSize) * kNoiseSize * kNoiseSlabDepth;
constexpr GLsizeiptr kSlabBytes = static_cast<GLsizeiptr>(kSlabTexels) * 16;
// Pixel-unpack buffers in turn: the driver may still read one while the next is drawn.
constexpr int kUnpackRing = 3;

// Draws one slab into a mapped unpack buffer and hands it to the texture; false
// (stream unchanged) when the buffer cannot be mapped or lost its contents.
bool upload_slab_through(GLuint unpack, GLuint texture, int z, SignedUnitStream& stream) {
    // A copy of the stream, so a lost mapping can rewind it and the fallback path draws exactly
    // the same numbers.
    const SignedUnitStream before = stream;
    // Invalidating the whole range lets the driver hand out fresh storage instead of waiting for
    // an earlier upload from this buffer.
    void* mapped = glMapNamedBufferRange(unpack, 0, kSlabBytes, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    if (mapped == nullptr) return false;
    draw_noise_texels(stream, static_cast<float*>(mapped), kSlabTexels);
    // GL_FALSE means the mapped contents were lost, so the drawn numbers are thrown away with the
    // rewind.
    if (glUnmapNamedBuffer(unpack) != GL_TRUE) {
        stream = before;
        return false;
    }
    // While an unpack buffer is bound, the null pointer below is offset 0 into that buffer. The
    // binding is left in place for the next slab.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, unpack);
    glTextureSubImage3D(texture, 0, 0, 0, z, kNoiseSize, kNoiseSize, kNoiseSlabDepth, GL_RGBA, GL_FLOAT, nullptr);
    return true;
}

}  // namespace

void draw_particle_vectors(SignedUnitStream& stream, Vector<4, float>* out, std::size_t count, float w) {
    // Draws go in runs of 512 so the stack array holds 1536 floats. A count of 1000 is two runs,
    // of 512 and 488.
    constexpr std::size_t kRun = 512;
    float abc[3 * kRun];
    for (std::size_t first = 0; first < count; first += kRun) {
        const std::size_t run = std::min(kRun, count - first);
        draw_signed_units(stream, abc, 3 * run);
        // The draws are stored out of order: drawn values 0.1, 0.2, 0.3 become (0.1, 0.3, 0.2, w).
        for (std::size_t i = 0; i < run; ++i) out[first + i] = {abc[3 * i], abc[3 * i + 2], abc[3 * i + 1], w};
    }
}

// A fresh distribution on each call, so no distribution state carries between draws; only rng
// advances.
float uniform_unit(std::mt19937& rng) { return std::uniform_real_distribution<float>(0.0f, 1.0f)(rng); }

GLuint upload_noise_texture(SignedUnitStream& stream) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_3D, texture);
    // Without an unpack buffer bound, the null pointer makes glTexImage3D only allocate storage.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA32F, kNoiseSize, kNoiseSize, kNoiseSize, 0, GL_RGBA, GL_FLOAT, nullptr);
    GLuint ring[kUnpackRing] = {};
    glCreateBuffers(kUnpackRing, ring);
    for (GLuint unpack : ring) glNamedBufferData(unpack, kSlabBytes, nullptr, GL_STREAM_DRAW);
    std::vector<float> spare;  // only when an unpack buffer fails
    // 256 / 4 gives 64 slabs, at z = 0, 4, …, 252, and the three unpack buffers are used in turn.
    for (int slab = 0; slab * kNoiseSlabDepth < kNoiseSize; ++slab) {
        // A program asked to end never draws the texture: loading stops here.
        if (platform::termination_requested()) break;
        const int z = slab * kNoiseSlabDepth;
        // After a failure the stream is unchanged, so the client-memory path draws the same
        // numbers for this slab.
        if (upload_slab_through(ring[slab % kUnpackRing], texture, z, stream)) continue;
        // The spare array is allocated on the first failure only; later resizes to the same size
        // keep it.
        spare.resize(kSlabTexels * 4);
        draw_noise_texels(stream, spare.data(), kSlabTexels);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        glTextureSubImage3D(texture, 0, 0, 0, z, kNoiseSize, kNoiseSize, kNoiseSlabDepth, GL_RGBA, GL_FLOAT,
                            spare.data());
    }
    // Later pixel uploads read client memory again.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glDeleteBuffers(kUnpackRing, ring);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_REPEAT);
    return texture;
}

Buffer& make_particle_buffer(const std::string& name, SignedUnitStream& stream, int count, float w) {
    // Checked before make_buffer_bytes, because after that call the name is always taken.
    const bool taken = has_buffer(name);
    Buffer& record = make_buffer_bytes(name, nullptr, count, 4, 16, GL_FLOAT, false);
    // A negative count means no vectors at all.
    const auto vectors = static_cast<std::size_t>(std::max(count, 0));
    if (!taken && vectors > 0) {
        const SignedUnitStream before = stream;
        void* mapped = glMapNamedBufferRange(record.id, 0, static_cast<GLsizeiptr>(vectors) * 16,
                                             GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
        if (mapped != nullptr) {
            draw_particle_vectors(stream, static_cast<Vector<4, float>*>(mapped), vectors, w);
            if (glUnmapNamedBuffer(record.id) == GL_TRUE) return record;
            stream = before;
        }
    }
    // Without a mapping, the same numbers through a small staging array.
    std::vector<Vector<4, float>> run(std::min<std::size_t>(vectors, 65536));
    for (std::size_t first = 0; first < vectors; first += run.size()) {
        const std::size_t n = std::min(run.size(), vectors - first);
        draw_particle_vectors(stream, run.data(), n, w);
        // For a taken name the numbers are still drawn and thrown away, so the stream ends where a
        // fresh buffer would have left it.
        if (!taken)
            glNamedBufferSubData(record.id, static_cast<GLintptr>(first) * 16, static_cast<GLsizeiptr>(n) * 16,
                                 run.data());
    }
    return record;
}

std::vector<float> make_noise_texels(std::mt19937& rng) {
    // 256^3 texels of four floats each: 67108864 floats, or 256 MB.
    std::vector<float> texels(static_cast<std::size_t>(kNoiseSize) * kNoiseSize * kNoiseSize * 4);
    SignedUnitStream stream = open_signed_units(rng);
    draw_noise_texels(stream, texels.data(), texels.size() / 4);
    close_signed_units(stream, rng);
    return texels;
}

ParticleStart make_particle_start(std::mt19937& rng, int count) {
    ParticleStart start;
    // A negative count yields empty lists; positions are drawn before velocities.
    start.positions.resize(static_cast<std::size_t>(std::max(count, 0)));
    start.velocities.resize(start.positions.size());
    SignedUnitStream stream = open_signed_units(rng);
    draw_particle_vectors(stream, start.positions.data(), start.positions.size(), -1.0f);
    draw_particle_vectors(stream, start.velocities.data(), start.velocities.size(), 1.0f);
    close_signed_units(stream, rng);
    return start;
}
