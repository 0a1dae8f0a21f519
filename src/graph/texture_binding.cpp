// Texture handles in the two binding modes.
#include "graph/texture_binding.h"

#include "gl/gl_loader.h"

namespace {

// Starts as bound, so handles made before set_texture_binding_mode is first called are engine-made
// values.
TextureBindingMode mode = TextureBindingMode::bound;

}  // namespace

void set_texture_binding_mode(TextureBindingMode new_mode) { mode = new_mode; }

TextureBindingMode texture_binding_mode() { return mode; }

GLuint64 make_texture_handle(GLuint texture, int sampler_index, GLuint sampler) {
    if (mode == TextureBindingMode::bindless) {
        const GLuint64 handle = glGetTextureSamplerHandleARB(texture, sampler);
        glMakeTextureHandleResidentARB(handle);
        return handle;
    }
    // Never 0: texture names start at 1.
    return (static_cast<GLuint64>(texture) << 8) | static_cast<GLuint64>(sampler_index + 1);
}

void release_texture_handle(GLuint64 handle) {
    // Bound-mode handles are plain packed numbers, so there is nothing to undo for them.
    if (handle != 0 && mode == TextureBindingMode::bindless) glMakeTextureHandleNonResidentARB(handle);
}

BoundTexture decode_texture_handle(GLuint64 handle) {
    if (handle == 0) return {};
    // Reverses the bound-mode packing: texture 5 with sampler index 2 packs to (5 << 8) | 3 =
    // 1283, and 1283 >> 8 = 5, (1283 & 0xFF) - 1 = 2; this holds only while sampler_index + 1 fits
    // in the low eight bits.
    return {static_cast<GLuint>(handle >> 8), static_cast<int>(handle & 0xFF) - 1};
}
