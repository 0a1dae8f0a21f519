/*
 * Checks the table that turns GL type tokens into GLSL names, including tokens it deliberately
 * leaves unnamed. Also checks the colour-attachment lookup and its out-of-range warning, which is
 * matched character for character.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include "base/log.h"
#include "graph/types.h"
#include "support/log_capture.h"

TEST(GlslTypeName, NamesFollowTheTokenTable) {
    EXPECT_EQ(glsl_type_name(GL_FLOAT_VEC3), "vec3");
    EXPECT_EQ(glsl_type_name(GL_UNSIGNED_INT), "unsigned");
    EXPECT_EQ(glsl_type_name(GL_INT), "int");
    EXPECT_EQ(glsl_type_name(GL_BOOL), "bool");
    EXPECT_EQ(glsl_type_name(GL_FLOAT_MAT4x3), "mat4x3");
    EXPECT_EQ(glsl_type_name(GL_SAMPLER_2D_RECT_SHADOW), "sampler2DRectShadow");
    EXPECT_EQ(glsl_type_name(GL_UNSIGNED_INT_SAMPLER_1D_ARRAY), "usampler1DArray");
    EXPECT_EQ(glsl_type_name(GL_UNSIGNED_INT_SAMPLER_2D_ARRAY), "usampler2DArray");
    EXPECT_EQ(glsl_type_name(GL_DOUBLE_MAT2x3), "dmat2x3");
    EXPECT_EQ(glsl_type_name(GL_DOUBLE_VEC4), "dvec4");
    EXPECT_EQ(glsl_type_name(GL_IMAGE_2D_MULTISAMPLE_ARRAY), "image2DMSArray");
    EXPECT_EQ(glsl_type_name(GL_UNSIGNED_INT_IMAGE_2D_MULTISAMPLE_ARRAY), "uimage2DMSArray");
    EXPECT_EQ(glsl_type_name(GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE_ARRAY), "usampler2DMSArray");
    EXPECT_EQ(glsl_type_name(GL_UNSIGNED_INT_ATOMIC_COUNTER), "atomic_uint");
    // Left out on purpose: cube-map arrays and 64-bit integers.
    EXPECT_EQ(glsl_type_name(GL_IMAGE_CUBE_MAP_ARRAY), "<error-type>");
    EXPECT_EQ(glsl_type_name(GL_SAMPLER_CUBE_MAP_ARRAY), "<error-type>");
    EXPECT_EQ(glsl_type_name(GL_UNSIGNED_INT64_ARB), "<error-type>");
    // Zero, like any token missing from the table, yields the same placeholder.
    EXPECT_EQ(glsl_type_name(0), "<error-type>");
}

TEST(ColorAttachment, SixteenSlotsThenAWarning) {
    LogCapture log;
    // Slots 0 to 15 map onto the consecutive GL_COLOR_ATTACHMENTn tokens. Slot 16 returns all bits
    // set and logs exactly one line, while valid slots log nothing.
    EXPECT_EQ(color_attachment(0), 0x8CE0u);
    EXPECT_EQ(color_attachment(15), 0x8CEFu);
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(color_attachment(16), 0xFFFFFFFFu);
    EXPECT_EQ(log.text(), "ORVANE (types:165) WARNING: ORVANE: WARNING: Color attachment #16 doesn't exist.\n");
}
