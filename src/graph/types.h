// GLSL spellings of GL type tokens, for readable type-mismatch warnings, and
// the colour-attachment enum of an attachment index.
#pragma once

#include <GL/gl.h>

#include <string>

// The GLSL name of a uniform type token; "<error-type>" for unknown tokens.
// GL_UNSIGNED_INT reads "unsigned".
std::string glsl_type_name(GLenum type);

// True for the sampler types (any dimension, shadow or integer), read from
// their GLSL names.
bool is_sampler_type(GLenum type);
// True for the image (load/store) types, read the same way.
bool is_image_type(GLenum type);

// GL_COLOR_ATTACHMENT0 + index for 0..15; a warning and 0xFFFFFFFF beyond.
GLenum color_attachment(unsigned index);
