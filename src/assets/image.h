// Images: 2D textures with a size, a format code and one handle per shared
// sampler. Render targets are allocated empty by format code; pictures are
// decoded from PNG, JPEG or TIFF files, flipped to GL's bottom-up rows,
// colour-keyed (exact opaque magenta becomes transparent black) and stored
// as sRGB. Records are plain values; only Image::release frees GL objects.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <map>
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

// The registered image of that name, read from path on first registration
// (mipmapped unless told otherwise); later calls return it untouched.
Image& load_image(const std::string& name, const std::string& path, bool mipmaps = true);

// The registered images by name (the registry's image map lives here, with
// the images, so that the readers need nothing of the graph).
namespace registry_detail {
std::map<std::string, Image>& images();
}  // namespace registry_detail

// Decodes the image's file again into a new texture with new handles (a
// picture being edited). A file that does not decode logs the load error
// and keeps the old texture, handles and size: false.
bool reload_picture(Image& image);

// Releases every registered image, empties the map and deletes the samplers.
void free_images();

// Starts decoding these picture files on a second thread, in this order,
// while the GL work goes on; the next load of one of them takes its decoded
// picture instead of decoding it again. Only a few decoded pictures wait at a
// time; a new batch stops the one running (what it left decodes on load).
void prefetch_pictures(std::vector<std::string> paths);
// Waits for the prefetching thread and drops what nothing has taken.
void drop_prefetched_pictures();

// Creates the seven shared samplers once; sampler 1 is bound to unit 0.
void ensure_shared_samplers();
// The GL name of shared sampler index; 0 before they exist.
GLuint shared_sampler(int index);
