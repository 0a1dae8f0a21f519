// Image allocation, upload of decoded pictures and release, and the shared samplers.
#include "graph/image.h"

#include <algorithm>
#include <vector>

#include "assets/picture.h"
#include "base/log.h"
#include "gl/gl_loader.h"
#include "graph/log_sites.h"
#include "graph/texture_binding.h"

namespace {

// One row per ImageFormat: the GL internal format, the client format for uploads, and whether it
// is an integer format and a signed one.
struct FormatEntry {
    GLenum internal_format;
    GLenum client_format;
    bool integer;
    bool is_signed;
};

// Indexed directly by the ImageFormat value, so the row order is the format numbering; the lookups
// below reject a value past the end.
constexpr FormatEntry kFormats[] = {
    {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, false, false},
    {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, false, false},
    {GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, false, false},
    {GL_R8UI, GL_RED, true, false},
    {GL_R16UI, GL_RED, true, false},
    {GL_R16I, GL_RED, true, true},
    {GL_R16F, GL_RED, false, false},
    {GL_R32UI, GL_RED, true, false},
    {GL_R32I, GL_RED, true, true},
    {GL_R32F, GL_RED, false, false},
    {GL_RGB8UI, GL_RGB, true, false},
    {GL_RGB16UI, GL_RGB, true, false},
    {GL_RGB16I, GL_RGB, true, true},
    {GL_RGB16F, GL_RGB, false, false},
    {GL_RGB32UI, GL_RGB, true, false},
    {GL_RGB32I, GL_RGB, true, true},
    {GL_RGB32F, GL_RGB, false, false},
    {GL_RGBA8UI, GL_RGBA, true, false},
    {GL_RGBA16UI, GL_RGBA, true, false},
    {GL_RGBA16I, GL_RGBA, true, true},
    {GL_RGBA16F, GL_RGBA, false, false},
    {GL_RGBA32UI, GL_RGBA, true, false},
    {GL_RGBA32I, GL_RGBA, true, true},
    {GL_RGBA32F, GL_RGBA, false, false},
};

// One shared GL sampler per sampler index; samplers[0] being nonzero marks them as made.
GLuint samplers[kSamplerCount] = {};

// An out-of-range format logs a warning and yields 0 instead of reading past the table.
GLenum client_format_of(ImageFormat format) {
    if (format < std::size(kFormats)) return kFormats[format].client_format;
    log_warning(log_site::client_format, "Invalid texture format " + std::to_string(format) + ".");
    return 0;
}

GLenum internal_format_of(ImageFormat format) {
    if (format < std::size(kFormats)) return kFormats[format].internal_format;
    log_warning(log_site::internal_format, "Invalid texture format " + std::to_string(format) + ".");
    return 0;
}

// Integer formats take an integer client format and pixel type, or GL gives
// them no storage at all.
GLenum integer_client_format(GLenum client_format) {
    // Only integer rows reach here, and they use only red, RGB or RGBA, so the default stands for
    // RGBA.
    switch (client_format) {
        case GL_RED: return GL_RED_INTEGER;
        case GL_RGB: return GL_RGB_INTEGER;
        default: return GL_RGBA_INTEGER;
    }
}

// An integer texture sampled through a filtering sampler is incomplete (a
// bindless driver refuses the handle), so integer images get only the
// nearest samplers.
bool filtering_sampler(int i) {
    return i == linear || i == linear_mipmap || i == anisotropic || i == anisotropic_mirrored;
}

// Makes one handle per sampler index into image.handles, skipping mipmap samplers unless
// all_samplers and filtering ones when integer: an integer image without mipmaps gets only
// samplers that neither need mipmaps nor filter.
void make_handles(Image& image, bool all_samplers, bool integer = false) {
    for (int i = 0; i < kSamplerCount; ++i) {
        if (!all_samplers && sampler_needs_mipmaps(i)) continue;
        if (integer && filtering_sampler(i)) continue;
        image.handles[i] = make_texture_handle(image.texture, i, samplers[i]);
    }
}

// Releases and zeroes every slot, so a slot make_handles later skips reads 0.
void release_handles(Image& image) {
    for (GLuint64& handle : image.handles) {
        release_texture_handle(handle);
        handle = 0;
    }
}

// Replaces the image's texture and handles by the decoded picture.
void upload_picture(Image& image, const DecodedPicture& picture) {
    release_handles(image);
    // The new name is made before the old one is freed, so it always differs:
    // whatever still holds the old handles is plainly stale, never silently right.
    GLuint fresh = 0;
    glGenTextures(1, &fresh);
    if (image.texture != 0) glDeleteTextures(1, &image.texture);
    image.texture = fresh;
    image.width = picture.width;
    image.height = picture.height;
    glBindTexture(GL_TEXTURE_2D, image.texture);
    // Decoded pictures arrive as 8-bit BGRA; stored as sRGB, so sampling returns linear values.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, image.width, image.height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 picture.pixels.data());
    if (image.mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Without mipmaps the mipmap samplers would see an incomplete texture.
    make_handles(image, image.mipmaps);
}

// The error line of a picture that did not load, with the decoder's reason.
std::string not_loaded(const std::string& path, const std::string& why) {
    // For path a.png with an empty why this gives "Image 'a.png' couldn't be loaded."; a reason
    // follows a colon instead.
    return "Image '" + path + "' couldn't be loaded" + (why.empty() ? std::string(".") : ": " + why);
}

}  // namespace

// The sampler indices make_handles skips for images without mipmaps, since those samplers need a
// complete mipmap chain.
bool sampler_needs_mipmaps(int sampler_index) {
    return sampler_index == nearest_mipmap || sampler_index == linear_mipmap || sampler_index == anisotropic ||
           sampler_index == anisotropic_mirrored;
}

void ensure_shared_samplers() {
    // Made once: samplers[0] is nonzero only after glGenSamplers, and release_shared_samplers
    // zeroes it so a later call makes them again.
    if (samplers[0] != 0) return;
    struct SamplerSetting {
        GLint min_filter, mag_filter, wrap;
        bool anisotropic;
    };
    // Row i configures samplers[i], so the rows follow the sampler index order.
    static constexpr SamplerSetting kSettings[kSamplerCount] = {
        {GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE, false},
        {GL_NEAREST, GL_NEAREST, GL_REPEAT, false},
        {GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST, GL_REPEAT, false},
        {GL_LINEAR, GL_LINEAR, GL_REPEAT, false},
        {GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_REPEAT, false},
        {GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_REPEAT, true},
        {GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_MIRRORED_REPEAT, true},
    };
    glGenSamplers(kSamplerCount, samplers);
    for (int i = 0; i < kSamplerCount; ++i) {
        const SamplerSetting& setting = kSettings[i];
        glSamplerParameteri(samplers[i], GL_TEXTURE_MIN_FILTER, setting.min_filter);
        glSamplerParameteri(samplers[i], GL_TEXTURE_MAG_FILTER, setting.mag_filter);
        glSamplerParameteri(samplers[i], GL_TEXTURE_WRAP_R, setting.wrap);
        glSamplerParameteri(samplers[i], GL_TEXTURE_WRAP_S, setting.wrap);
        glSamplerParameteri(samplers[i], GL_TEXTURE_WRAP_T, setting.wrap);
        if (setting.anisotropic) {
            GLfloat maximum = 0.0f;
            // Anisotropic rows take the largest degree the driver reports.
            glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maximum);
            // A driver without anisotropic filtering reports nothing; 1 is "off".
            glSamplerParameterf(samplers[i], GL_TEXTURE_MAX_ANISOTROPY_EXT, std::max(maximum, 1.0f));
        }
    }
    // A sampler bound to a unit overrides the texture's own parameters, so textures on unit 0 are
    // sampled through nearest unless another sampler is bound.
    glBindSampler(0, samplers[nearest]);
}

// Out-of-range indices give 0, GL's name for no sampler, instead of reading past the array.
GLuint shared_sampler(int index) { return (index >= 0 && index < kSamplerCount) ? samplers[index] : 0; }

Image::Image(int width_, int height_, ImageFormat format_, bool mipmaps_)
    : width(width_), height(height_), mipmaps(mipmaps_), format(format_) {
    // The samplers come first, since make_handles pairs the new texture with them.
    ensure_shared_samplers();
    allocate(width_, height_);
}

// Replaces the texture with a fresh zero-filled one of the new size; the old handles are released
// before the texture they refer to is deleted.
void Image::allocate(int new_width, int new_height) {
    width = new_width;
    height = new_height;
    release_handles(*this);
    if (texture != 0) glDeleteTextures(1, &texture);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);

    // Four floats per texel, negative sizes counting as 0: 1920x1080 makes 8294400 floats. Float
    // zeros are all-zero bits, so the same buffer serves as GL_INT or GL_UNSIGNED_INT zeros.
    const std::vector<float> zeros(static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0) * 4, 0.0f);
    GLenum client_format = client_format_of(format);
    const GLenum internal_format = internal_format_of(format);
    GLenum pixel_type = GL_FLOAT;
    // An out-of-range format counts as non-integer, so kFormats is never indexed past its end.
    const bool integer = format < std::size(kFormats) && kFormats[format].integer;
    if (integer) {
        client_format = integer_client_format(client_format);
        pixel_type = kFormats[format].is_signed ? GL_INT : GL_UNSIGNED_INT;
    }
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal_format), width, height, 0, client_format, pixel_type,
                 zeros.data());
    // The chain is built from the zeroed level 0, so the mipmap samplers see a complete texture.
    if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    make_handles(*this, mipmaps, integer);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void Image::load() {
    // An image with no path has nothing to load and keeps what it has.
    if (path.empty()) return;
    DecodedPicture picture;
    if (!decode_picture(path, picture)) {
        log_error(log_site::image_load, not_loaded(path, picture.why));
        // After a failed load, an image that already has a texture keeps it.
        if (texture != 0) return;
        // Never sampled through a missing texture: one transparent texel.
        const std::uint32_t clear = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &clear);
        // Mipmapped, so even the mipmap samplers see a complete texture, which is why every handle
        // is made.
        glGenerateMipmap(GL_TEXTURE_2D);
        make_handles(*this, true);
        glBindTexture(GL_TEXTURE_2D, 0);
        return;
    }
    upload_picture(*this, picture);
}

// Decodes through decode_picture_now; on an empty path or a failed decode it returns false and
// leaves the image as it was, old texture included.
bool reload_picture(Image& image) {
    DecodedPicture picture;
    if (image.path.empty()) return false;
    if (!decode_picture_now(image.path, picture)) {
        log_error(log_site::image_load, not_loaded(image.path, picture.why));
        return false;
    }
    upload_picture(image, picture);
    return true;
}

void Image::release() {
    release_handles(*this);
    if (texture != 0) glDeleteTextures(1, &texture);
    texture = 0;
}

void release_shared_samplers() {
    // Deleted only when made; zeroing afterwards lets ensure_shared_samplers make them again.
    if (samplers[0] != 0) glDeleteSamplers(kSamplerCount, samplers);
    for (GLuint& sampler : samplers) sampler = 0;
}
