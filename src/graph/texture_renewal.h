// Pointing nodes at an image's new handles after its texture was made anew
// (a picture reloaded while the demo runs). Nodes keep handles, not image
// names: in bindless mode as sampler uniform values, in bound mode in their
// recorded textures, so every node is searched for the old values.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include "graph/image.h"

// Every node sampling one of old_handles samples the same sampler's handle
// of image from now on; returns how many uniforms were changed.
int renew_texture_handles(const GLuint64 (&old_handles)[kSamplerCount], const Image& image);
// How many sampler uniforms of the registered nodes show one of image's handles.
int texture_handle_users(const Image& image);
