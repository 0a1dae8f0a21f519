// The type-name table and the attachment lookup.
#include "graph/types.h"

#include <GL/glext.h>

#include "base/log.h"
#include "graph/log_sites.h"

namespace {

// One table entry pairs a GL type token with the GLSL spelling that glsl_type_name returns for it.
struct TypeName {
    GLenum type;
    const char* name;
};

// Token order; the cube-map-array samplers and images and 64-bit integers
// are deliberately absent.
constexpr TypeName kTypeNames[] = {
    {GL_INT, "int"},
    {GL_UNSIGNED_INT, "unsigned"},
    {GL_FLOAT, "float"},
    {GL_DOUBLE, "double"},
    {GL_FLOAT_VEC2, "vec2"},
    {GL_FLOAT_VEC3, "vec3"},
    {GL_FLOAT_VEC4, "vec4"},
    {GL_INT_VEC2, "ivec2"},
    {GL_INT_VEC3, "ivec3"},
    {GL_INT_VEC4, "ivec4"},
    {GL_BOOL, "bool"},
    {GL_BOOL_VEC2, "bvec2"},
    {GL_BOOL_VEC3, "bvec3"},
    {GL_BOOL_VEC4, "bvec4"},
    {GL_FLOAT_MAT2, "mat2"},
    {GL_FLOAT_MAT3, "mat3"},
    {GL_FLOAT_MAT4, "mat4"},
    {GL_SAMPLER_1D, "sampler1D"},
    {GL_SAMPLER_2D, "sampler2D"},
    {GL_SAMPLER_3D, "sampler3D"},
    {GL_SAMPLER_CUBE, "samplerCube"},
    {GL_SAMPLER_1D_SHADOW, "sampler1DShadow"},
    {GL_SAMPLER_2D_SHADOW, "sampler2DShadow"},
    {GL_SAMPLER_2D_RECT, "sampler2DRect"},
    {GL_SAMPLER_2D_RECT_SHADOW, "sampler2DRectShadow"},
    {GL_FLOAT_MAT2x3, "mat2x3"},
    {GL_FLOAT_MAT2x4, "mat2x4"},
    {GL_FLOAT_MAT3x2, "mat3x2"},
    {GL_FLOAT_MAT3x4, "mat3x4"},
    {GL_FLOAT_MAT4x2, "mat4x2"},
    {GL_FLOAT_MAT4x3, "mat4x3"},
    {GL_SAMPLER_1D_ARRAY, "sampler1DArray"},
    {GL_SAMPLER_2D_ARRAY, "sampler2DArray"},
    {GL_SAMPLER_BUFFER, "samplerBuffer"},
    {GL_SAMPLER_1D_ARRAY_SHADOW, "sampler1DArrayShadow"},
    {GL_SAMPLER_2D_ARRAY_SHADOW, "sampler2DArrayShadow"},
    {GL_SAMPLER_CUBE_SHADOW, "samplerCubeShadow"},
    {GL_UNSIGNED_INT_VEC2, "uvec2"},
    {GL_UNSIGNED_INT_VEC3, "uvec3"},
    {GL_UNSIGNED_INT_VEC4, "uvec4"},
    {GL_INT_SAMPLER_1D, "isampler1D"},
    {GL_INT_SAMPLER_2D, "isampler2D"},
    {GL_INT_SAMPLER_3D, "isampler3D"},
    {GL_INT_SAMPLER_CUBE, "isamplerCube"},
    {GL_INT_SAMPLER_2D_RECT, "isampler2DRect"},
    {GL_INT_SAMPLER_1D_ARRAY, "isampler1DArray"},
    {GL_INT_SAMPLER_2D_ARRAY, "isampler2DArray"},
    {GL_INT_SAMPLER_BUFFER, "isamplerBuffer"},
    {GL_UNSIGNED_INT_SAMPLER_1D, "usampler1D"},
    {GL_UNSIGNED_INT_SAMPLER_2D, "usampler2D"},
    {GL_UNSIGNED_INT_SAMPLER_3D, "usampler3D"},
    {GL_UNSIGNED_INT_SAMPLER_CUBE, "usamplerCube"},
    {GL_UNSIGNED_INT_SAMPLER_2D_RECT, "usampler2DRect"},
    {GL_UNSIGNED_INT_SAMPLER_1D_ARRAY, "usampler1DArray"},
    {GL_UNSIGNED_INT_SAMPLER_2D_ARRAY, "usampler2DArray"},
    {GL_UNSIGNED_INT_SAMPLER_BUFFER, "usamplerBuffer"},
    {GL_DOUBLE_MAT2, "dmat2"},
    {GL_DOUBLE_MAT3, "dmat3"},
    {GL_DOUBLE_MAT4, "dmat4"},
    {GL_DOUBLE_MAT2x3, "dmat2x3"},
    {GL_DOUBLE_MAT2x4, "dmat2x4"},
    {GL_DOUBLE_MAT3x2, "dmat3x2"},
    {GL_DOUBLE_MAT3x4, "dmat3x4"},
    {GL_DOUBLE_MAT4x2, "dmat4x2"},
    {GL_DOUBLE_MAT4x3, "dmat4x3"},
    {GL_DOUBLE_VEC2, "dvec2"},
    {GL_DOUBLE_VEC3, "dvec3"},
    {GL_DOUBLE_VEC4, "dvec4"},
    {GL_IMAGE_1D, "image1D"},
    {GL_IMAGE_2D, "image2D"},
    {GL_IMAGE_3D, "image3D"},
    {GL_IMAGE_2D_RECT, "image2DRect"},
    {GL_IMAGE_CUBE, "imageCube"},
    {GL_IMAGE_BUFFER, "imageBuffer"},
    {GL_IMAGE_1D_ARRAY, "image1DArray"},
    {GL_IMAGE_2D_ARRAY, "image2DArray"},
    {GL_IMAGE_2D_MULTISAMPLE, "image2DMS"},
    {GL_IMAGE_2D_MULTISAMPLE_ARRAY, "image2DMSArray"},
    {GL_INT_IMAGE_1D, "iimage1D"},
    {GL_INT_IMAGE_2D, "iimage2D"},
    {GL_INT_IMAGE_3D, "iimage3D"},
    {GL_INT_IMAGE_2D_RECT, "iimage2DRect"},
    {GL_INT_IMAGE_CUBE, "iimageCube"},
    {GL_INT_IMAGE_BUFFER, "iimageBuffer"},
    {GL_INT_IMAGE_1D_ARRAY, "iimage1DArray"},
    {GL_INT_IMAGE_2D_ARRAY, "iimage2DArray"},
    {GL_INT_IMAGE_2D_MULTISAMPLE, "iimage2DMS"},
    {GL_INT_IMAGE_2D_MULTISAMPLE_ARRAY, "iimage2DMSArray"},
    {GL_UNSIGNED_INT_IMAGE_1D, "uimage1D"},
    {GL_UNSIGNED_INT_IMAGE_2D, "uimage2D"},
    {GL_UNSIGNED_INT_IMAGE_3D, "uimage3D"},
    {GL_UNSIGNED_INT_IMAGE_2D_RECT, "uimage2DRect"},
    {GL_UNSIGNED_INT_IMAGE_CUBE, "uimageCube"},
    {GL_UNSIGNED_INT_IMAGE_BUFFER, "uimageBuffer"},
    {GL_UNSIGNED_INT_IMAGE_1D_ARRAY, "uimage1DArray"},
    {GL_UNSIGNED_INT_IMAGE_2D_ARRAY, "uimage2DArray"},
    {GL_UNSIGNED_INT_IMAGE_2D_MULTISAMPLE, "uimage2DMS"},
    {GL_UNSIGNED_INT_IMAGE_2D_MULTISAMPLE_ARRAY, "uimage2DMSArray"},
    {GL_SAMPLER_2D_MULTISAMPLE, "sampler2DMS"},
    {GL_INT_SAMPLER_2D_MULTISAMPLE, "isampler2DMS"},
    {GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE, "usampler2DMS"},
    {GL_SAMPLER_2D_MULTISAMPLE_ARRAY, "sampler2DMSArray"},
    {GL_INT_SAMPLER_2D_MULTISAMPLE_ARRAY, "isampler2DMSArray"},
    {GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE_ARRAY, "usampler2DMSArray"},
    {GL_UNSIGNED_INT_ATOMIC_COUNTER, "atomic_uint"},
};

// Pins the entry count, so adding or dropping an entry fails the build until this number is
// changed too.
static_assert(std::size(kTypeNames) == 105);

}  // namespace

// A linear search over the table, so the first entry with the token wins; a token that is not
// listed, such as a cube-map-array sampler, gets the placeholder name instead of an error.
std::string glsl_type_name(GLenum type) {
    for (const TypeName& entry : kTypeNames)
        if (entry.type == type) return entry.name;
    // The placeholder contains neither "sampler" nor "image", so the two tests below treat unknown
    // types as neither.
    return "<error-type>";
}

GLenum color_attachment(unsigned index) {
    // Indices 0 to 15 map to consecutive enum values: index 3 gives GL_COLOR_ATTACHMENT0 + 3,
    // which is GL_COLOR_ATTACHMENT3. An index of 16 or more is reported rather than clamped.
    if (index < 16) return GL_COLOR_ATTACHMENT0 + index;
    // The message already carries the engine's prefix once; the log adds it again.
    log_warning(log_site::color_attachment, "ORVANE: WARNING: Color attachment #" + std::to_string(index) +
                                                " doesn't exist.");
    // The all-ones value is no attachment token, so it cannot be taken for a real attachment.
    return 0xFFFFFFFFu;
}

// Classifies by substring of the GLSL name: sampler2DShadow, isamplerBuffer and usampler2DMSArray
// all contain "sampler", while atomic_uint and the placeholder for unknown types do not.
bool is_sampler_type(GLenum type) { return glsl_type_name(type).find("sampler") != std::string::npos; }

// Likewise, "image" matches image2D, iimage2D and uimage2DMSArray; no sampler name in the table
// contains "image", so no entry passes both tests.
bool is_image_type(GLenum type) { return glsl_type_name(type).find("image") != std::string::npos; }
