/*
 * Checks how images are loaded or allocated and turned into textures with bindless sampler
 * handles, reading results back from the GPU through the GlTest fixture. Images are registered by
 * name, so a second load under a name returns the first entry. The tests cover the magenta colour
 * key, row order, and which samplers get handles for mipmapped, plain and integer textures. They
 * also cover the warnings for a bad format code, and what a failed decode or a failed reload
 * leaves in place.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "base/log.h"
#include "graph/registry.h"
#include "support/files.h"
#include "support/gl_fixture.h"
#include "support/picture_files.h"
#include "support/log_capture.h"

namespace {

// The texture's level 0 as RGBA bytes, bottom row first.
std::vector<Rgba> texture_bytes(const Image& image) {
    // One Rgba per texel; the byte count passed to GL assumes four bytes each. Pack alignment 1
    // keeps rows unpadded, so the read matches the vector's layout.
    std::vector<Rgba> pixels(static_cast<std::size_t>(image.width * image.height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTextureImage(image.texture, 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(pixels.size() * 4), pixels.data());
    return pixels;
}

// A PNG signature and an IHDR claiming 0 x 0 pixels, with a valid checksum.
std::string write_empty_png(const std::string& path) {
    // The last four bytes are the big-endian length of the chunk data that follows its type.
    std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
    const std::uint8_t chunk[] = {'I', 'H', 'D', 'R', 0, 0, 0, 0, 0, 0, 0, 0, 8, 6, 0, 0, 0};
    bytes.insert(bytes.end(), std::begin(chunk), std::end(chunk));
    // The checksum covers the chunk type and its data, all 17 bytes of chunk, and is appended most
    // significant byte first.
    const std::uint32_t crc = crc32(chunk, sizeof chunk);
    for (int shift : {24, 16, 8, 0}) bytes.push_back(static_cast<std::uint8_t>(crc >> shift));
    return write_file(path, std::string(bytes.begin(), bytes.end()));
}

}  // namespace

using ImageTest = GlTest;

TEST_F(ImageTest, OnlyExactOpaqueMagentaBecomesTransparent) {
    // Two magenta texels that differ only in alpha: the one with 255 is keyed out, the one with
    // 254 is kept as it is.
    write_png("key.png", 2, 1, {{255, 0, 255, 255}, {255, 0, 255, 254}});
    Image& keyed = load_image("key", "key.png");
    ASSERT_EQ(keyed.width, 2);
    const auto pixels = texture_bytes(keyed);
    EXPECT_EQ(pixels[0], (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(pixels[1], (Rgba{255, 0, 255, 254}));
    EXPECT_EQ(keyed.format, kFormatRgba8);
    GLint internal_format = 0;
    glGetTextureLevelParameteriv(keyed.texture, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal_format);
    // Eight-bit colour pictures are stored as sRGB with alpha.
    EXPECT_EQ(internal_format, GL_SRGB8_ALPHA8);
}

TEST_F(ImageTest, TopRowEndsUpLastAndDecodersAgree) {
    const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
    // The list is top row first, so the texture, stored bottom row first, must begin blue, white
    // and then red, green.
    write_png("flip.png", 2, 2, {red, green, blue, white});
    Image& flipped = load_image("flip", "flip.png", false);
    ASSERT_EQ(flipped.height, 2);
    EXPECT_EQ(texture_bytes(flipped), (std::vector<Rgba>{blue, white, red, green}));
    // With the third argument false, handles exist only for samplers that need no mipmaps.
    for (int i = 0; i < kSamplerCount; ++i) EXPECT_EQ(flipped.handles[i] != 0, !sampler_needs_mipmaps(i)) << i;

    // The same picture as TIFF decodes to the same texels.
    write_tiff("flip.tif", 2, 2, {red, green, blue, white}, true);
    EXPECT_EQ(texture_bytes(load_image("flip_tiff", "flip.tif")), texture_bytes(flipped));
}

TEST_F(ImageTest, HandlesDependOnMipmaps) {
    // The float format gets no mipmaps, so mipmapping samplers get no handle; the default format
    // gets mipmaps and a handle for every sampler.
    Image& plain = make_image("plain", 4, 4, kFormatRgba32f);
    Image& mipmapped = make_image("mipmapped", 4, 4);
    for (int i = 0; i < kSamplerCount; ++i) {
        EXPECT_EQ(plain.handles[i] != 0, !sampler_needs_mipmaps(i)) << i;
        EXPECT_NE(mipmapped.handles[i], 0u) << i;
    }
    EXPECT_FALSE(sampler_needs_mipmaps(nearest_clamp));
    EXPECT_TRUE(sampler_needs_mipmaps(anisotropic));
    EXPECT_TRUE(mipmapped.mipmaps);
    GLint level_two_width = 0;
    // A 4x4 image mipmaps to 2x2 at level 1 and 1x1 at level 2.
    glGetTextureLevelParameteriv(mipmapped.texture, 2, GL_TEXTURE_WIDTH, &level_two_width);
    EXPECT_EQ(level_two_width, 1);
}

TEST_F(ImageTest, FormatCodesAllocateStorageOrWarnTwice) {
    LogCapture log;
    // Format 24 is rejected in two places, and each logs its own warning.
    make_image("bad", 4, 4, 24);
    EXPECT_EQ(log.text(),
              "ORVANE (image:126) WARNING: Invalid texture format 24.\n"
              "ORVANE (image:91) WARNING: Invalid texture format 24.\n");
    // Drains the GL errors left queued by the bad format, so the per-format error checks below
    // start clean.
    while (glGetError() != GL_NO_ERROR) {
    }

    // Integer codes get an integer upload, so the texture has storage.
    for (ImageFormat code : {3u, 5u, 8u, 10u, 17u, 22u}) {
        Image& integer = make_image("integer" + std::to_string(code), 4, 2, code);
        GLint width = 0;
        glGetTextureLevelParameteriv(integer.texture, 0, GL_TEXTURE_WIDTH, &width);
        EXPECT_EQ(width, 4) << "format " << code;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "format " << code;
        // A filtering sampler would make it incomplete: only nearest handles.
        EXPECT_NE(integer.handles[nearest], 0u) << "format " << code;
        EXPECT_EQ(integer.handles[linear], 0u) << "format " << code;
    }
    // Built directly rather than through the registry, so the test frees it with release().
    // Mipmapped, it gets a handle only for nearest_mipmap among the samplers checked.
    Image mipmapped_integer(4, 2, 7, true);
    EXPECT_NE(mipmapped_integer.handles[nearest_mipmap], 0u);
    for (int sampler : {linear, linear_mipmap, anisotropic, anisotropic_mirrored})
        EXPECT_EQ(mipmapped_integer.handles[sampler], 0u) << sampler;
    mipmapped_integer.release();
    Image& depth = make_image("depth", 4, 4, kFormatDepth32);
    GLint internal_format = 0;
    glGetTextureLevelParameteriv(depth.texture, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal_format);
    EXPECT_EQ(internal_format, GL_DEPTH_COMPONENT32);
}

TEST_F(ImageTest, FirstRegistrationWinsAndEmptyPathsAreIgnored) {
    write_png("one.png", 1, 1, {{1, 2, 3, 255}});
    write_png("two.png", 3, 1, {{9, 9, 9, 255}, {9, 9, 9, 255}, {9, 9, 9, 255}});
    // Same name: the second call returns the registered image and two.png does not replace it, so
    // width and path stay those of one.png.
    Image& first = load_image("shared", "one.png");
    Image& second = load_image("shared", "two.png");
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second.width, 1);
    EXPECT_EQ(second.path, "one.png");

    Image& allocated = make_image("allocated", 2, 2, kFormatRgba32f);
    const GLuint texture = allocated.texture;
    const GLuint64 handle = allocated.handles[1];
    LogCapture log;
    // An image made without a file: load() has nothing to read, so texture and handle stay the
    // same and nothing is logged.
    allocated.load();
    EXPECT_EQ(allocated.texture, texture);
    EXPECT_EQ(allocated.handles[1], handle);
    EXPECT_EQ(log.text(), "");
}

TEST_F(ImageTest, BadFilesLogOnceAndKeepWhatWasThere) {
    write_png("good.png", 2, 2, {{1, 1, 1, 255}, {2, 2, 2, 255}, {3, 3, 3, 255}, {4, 4, 4, 255}});
    const std::string whole = read_file("good.png");
    write_file("truncated.png", whole.substr(0, whole.size() / 2));
    write_file("text.png", "this is not a picture\n");
    write_empty_png("empty.png");
    write_file("distances.png", read_file(test_data("pictures/bad_distances.png")));
    // Five cases: a file that is absent, one cut in half, one that is plain text, one whose header
    // gives no size, and a stored picture whose decoder reports bad compressed data.
    for (const char* path : {"missing.png", "truncated.png", "text.png", "empty.png", "distances.png"}) {
        LogCapture log;
        Image& failed = load_image(std::string("bad_") + path, path);
        // One line, naming the decoder's reason.
        const std::string start = std::string("ORVANE (image:250) ERROR: Image '") + path + "' couldn't be loaded: ";
        EXPECT_EQ(log.text().rfind(start, 0), 0u) << log.text();
        // Requires at least one character of reason after the prefix, and the only newline must be
        // the last character.
        EXPECT_GT(log.text().size(), start.size() + 1) << log.text();
        EXPECT_EQ(log.text().find('\n'), log.text().size() - 1) << log.text();
        EXPECT_EQ(failed.width, 0) << path;
        EXPECT_EQ(failed.height, 0) << path;
        EXPECT_NE(failed.texture, 0u) << path;  // safe to sample: one transparent texel
        EXPECT_NE(failed.handles[anisotropic], 0u) << path;
    }

    // A reload that fails leaves the working picture in place.
    Image& good = load_image("good", "good.png");
    const GLuint texture = good.texture;
    LogCapture log;
    good.path = "distances.png";
    // Reloading from a broken file keeps the texture name, size and texels of good.png.
    good.load();
#ifndef _WIN32
    // The decoder's exact wording is checked only on builds other than Windows.
    EXPECT_EQ(log.text(), "ORVANE (image:250) ERROR: Image 'distances.png' couldn't be loaded: IDAT: invalid distances set\n");
#endif
    EXPECT_EQ(good.texture, texture);
    EXPECT_EQ(good.width, 2);
    // good.png lists rows top first, so texel 0 is its bottom-left pixel, {3, 3, 3}.
    EXPECT_EQ(texture_bytes(good)[0], (Rgba{3, 3, 3, 255}));
}

TEST_F(ImageTest, SharedSamplersMatchTheirTable) {
    GLint value = 0;
    glGetSamplerParameteriv(shared_sampler(nearest_clamp), GL_TEXTURE_WRAP_S, &value);
    EXPECT_EQ(value, GL_CLAMP_TO_EDGE);
    glGetSamplerParameteriv(shared_sampler(linear_mipmap), GL_TEXTURE_MIN_FILTER, &value);
    EXPECT_EQ(value, GL_LINEAR_MIPMAP_LINEAR);
    glGetSamplerParameteriv(shared_sampler(anisotropic_mirrored), GL_TEXTURE_WRAP_T, &value);
    EXPECT_EQ(value, GL_MIRRORED_REPEAT);
    GLfloat anisotropy = 0;
    glGetSamplerParameterfv(shared_sampler(anisotropic), GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
    EXPECT_GE(anisotropy, 1.0f);
    glGetIntegerv(GL_SAMPLER_BINDING, &value);  // unit 0 is active
    EXPECT_EQ(static_cast<GLuint>(value), shared_sampler(nearest));
}
