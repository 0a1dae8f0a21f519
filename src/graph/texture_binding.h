// How shaders reach textures, chosen once after the context is made. With
// bindless handles (GL_ARB_bindless_texture) an image's handle is a real,
// resident texture-sampler handle set as the uniform's value. Otherwise
// (Mesa, CI) a handle is an engine-made value naming a texture and a shared
// sampler; a node records it and binds both to a texture unit of its own
// when it runs. Unit 0 stays free for the demo's 3D noise texture.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>

enum class TextureBindingMode { bindless, bound };

void set_texture_binding_mode(TextureBindingMode mode);
TextureBindingMode texture_binding_mode();

// The handle of texture sampled through the shared sampler with the given
// index and GL name; in bindless mode it is made resident.
GLuint64 make_texture_handle(GLuint texture, int sampler_index, GLuint sampler);
// Undoes make_texture_handle (non-resident in bindless mode); 0 is ignored.
void release_texture_handle(GLuint64 handle);

struct BoundTexture {
    GLuint texture = 0;
    int sampler_index = -1;
};
// The texture and sampler index an engine-made (bound mode) handle names.
BoundTexture decode_texture_handle(GLuint64 handle);
