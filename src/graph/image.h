// Images: 2D textures with a size, a format code and one handle per shared
// sampler. Render targets are allocated empty by format code; pictures are
// decoded by assets/picture (PNG, JPEG or TIFF, bottom-up rows, colour-keyed)
// and stored as sRGB. Records are plain values; only Image::release frees GL
// objects. The registry keeps them by name.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <string>
#include <vector>

// Storage format code of an allocated image, 0 to 23 (see image.cpp).
using ImageFormat = std::uint32_t;
inline constexpr ImageFormat kFormatDepth32 = 2;
inline constexpr ImageFormat kFormatRgba8 = 17;  // recorded by images read from files
inline constexpr ImageFormat kFormatRgba32f = 23;

// Indices of the seven shared samplers.
enum SamplerIndex : int {
    nearest_clamp = 0,
    nearest = 1,
    nearest_mipmap = 2,
    linear = 3,
    linear_mipmap = 4,
    anisotropic = 5,
    anisotropic_mirrored = 6,
};
inline constexpr int kSamplerCount = 7;

// True for samplers that need a mipmap chain (2, 4, 5, 6).
bool sampler_needs_mipmaps(int sampler_index);

struct Image {
    GLuint texture = 0;
    GLuint64 handles[kSamplerCount] = {};
    int width = 0;
    int height = 0;
    bool mipmaps = false;
    std::string path;  // empty for allocated images
    ImageFormat format = 0;

    Image() = default;
    // An empty image of the size and format, zero-filled; shared samplers are
    // made on first use.
    Image(int width, int height, ImageFormat format, bool mipmaps);

    // (Re)creates the texture with zero contents and its handles. A format
    // code outside the table logs two warnings and leaves it without storage.
    void allocate(int width, int height);
    // (Re)creates the texture from path. A file that cannot be decoded logs
    // one error and keeps the previous texture, handles and size; an image
    // that never loaded gets a 1x1 transparent texture so it is safe to sample.
    void load();
    // Frees the handles and the texture.
    void release();
};

// Decodes the image's file again into a new texture with new handles (a
// picture being edited). A file that does not decode logs the load error
// and keeps the old texture, handles and size: false.
bool reload_picture(Image& image);

// Creates the seven shared samplers once; sampler 1 is bound to unit 0.
void ensure_shared_samplers();
// The GL name of shared sampler index; 0 before they exist.
GLuint shared_sampler(int index);
// Deletes the shared samplers; the next image makes them again.
void release_shared_samplers();
