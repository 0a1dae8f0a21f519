/*
 * Exercises a node's uniform and texture setters on a real GL context. It covers the exact
 * warnings for type mismatches and missing names, a failed build being reported only once, values
 * staying with their own program, and reloads that carry values and textures over or keep the old
 * program when the new source fails. Most cases build one shader from a scratch file, then rewrite
 * that file before calling reload. On Linux a call counter also confirms that setters, wiring and
 * runs ask the driver for nothing.
 */
#include <gtest/gtest.h>

#include "base/log.h"
#include "graph/registry.h"
#ifndef _WIN32  // the calls are counted through dlsym, on Linux
#include "support/driver_waits.h"
#endif
#include "support/gl_fixture.h"
#include "support/shaders.h"
#include "support/log_capture.h"

namespace {

// The fragment stage reads every uniform except unused, which is never read, so the tests expect
// the program not to list it. weights is an array, flag a bool and picture a sampler, so each
// setter meets a different type.
const char* kUniformsShader = R"(
#ifdef vertex
in vec2 position;
uniform mat4 object_to_clip;
void main() { gl_Position = object_to_clip * vec4(position, 0.0, 1.0); }
#endif
#ifdef fragment
uniform float time;
uniform int count;
uniform vec4 tint;
uniform vec3 unused;
uniform float weights[3];
uniform bool flag;
uniform sampler2D picture;
out vec4 out_color;
void main() {
    float w = weights[0] + weights[1] + weights[2];
    out_color = texture(picture, vec2(0.5)) + tint * time + vec4(float(count) + w) * (flag ? 1.0 : 0.0);
}
#endif
)";

// Reads the first float at name's location straight from GL, bypassing the node.
float uniform_float(GLuint program, const char* name) {
    float value = -1;
    glGetUniformfv(program, glGetUniformLocation(program, name), &value);
    return value;
}

// A 1x1 picture of one colour, as an image the node can sample.
Image& solid_picture(const char* name, float red, float green, float blue) {
    // A 32-bit float format keeps the colour read back exact; alpha is always 1.
    Image& picture = make_image(name, 1, 1, kFormatRgba32f);
    const float texel[4] = {red, green, blue, 1.0f};
    glTextureSubImage2D(picture.texture, 0, 0, 0, 1, 1, GL_RGBA, GL_FLOAT, texel);
    return picture;
}

// Draws node into a fresh 4x4 target and returns the centre pixel.
Vector<4, float> draw_and_read(Node& node) {
    // Each call makes a fresh 4x4 float target that is cleared to zero before the run, so any
    // colour at the centre pixel comes from the shader.
    Image& target = make_image("uniform_target", 4, 4, kFormatRgba32f);
    node.output("out_color", target);
    node.index_buffer = buffer("unit_square.indices").id;
    node.count = 6;
    node.input("position", buffer("unit_square.positions"));
    node.clear({0, 0, 0, 0});
    node.run();
    float pixel[4] = {};
    // Reads the single texel at (2, 2); the size argument limits the write to the 16-byte array.
    glGetTextureSubImage(target.texture, 0, 2, 2, 0, 1, 1, 1, GL_RGBA, GL_FLOAT, sizeof pixel, pixel);
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

}  // namespace

using UniformsTest = GlTest;

TEST_F(UniformsTest, MismatchAndMissingWarningsWordForWord) {
    Node& node = make_node("uniforms", scratch_shader("uniforms", kUniformsShader));
    ASSERT_EQ(node.kind, 1);
    // Set before the capture starts, so only the mismatches below are logged, and the value 3
    // later shows that the float was never written.
    node.uniform("count", std::int32_t{3});
    LogCapture log;
    node.uniform("count", 2.5f);
    node.uniform("tint", Vector<3, float>{1, 2, 3});
    node.uniform("unused", Vector<3, float>{1, 2, 3});
    node.uniform("time", Matrix4::identity());
    node.uniform("object_to_clip", std::int32_t{1});
    node.uniform("weights[1]", 0.5f);  // an array element has the array's type
    // Writing an int into a float element is still a mismatch and gets a warning.
    node.uniform("weights[2]", std::int32_t{1});
    EXPECT_EQ(log.text(),
              "ORVANE (node:530) WARNING: Uniform 'count' is of type int, trying to send float instead.\n"
              "ORVANE (node:558) WARNING: Uniform 'tint' is of type vec4, trying to send Vector<3, float> instead.\n"
              "ORVANE (node:558) WARNING: No uniform 'unused' found in uniforms.glsl.\n"
              "ORVANE (node:581) WARNING: Uniform 'time' is of type float, trying to send Matrix<4, float> instead.\n"
              "ORVANE (node:531) WARNING: Uniform 'object_to_clip' is of type mat4, trying to send int instead.\n"
              "ORVANE (node:531) WARNING: Uniform 'weights[2]' is of type float, trying to send int instead.\n");
    EXPECT_EQ(uniform_float(node.program, "weights[1]"), 0.5f);
    GLint count = 0;
    glGetUniformiv(node.program, glGetUniformLocation(node.program, "count"), &count);
    EXPECT_EQ(count, 3);  // the mismatched float was refused by GL

    // An int chooses a sampler's texture unit: no warning.
    log.clear();
    node.uniform("picture", std::int32_t{0});
    EXPECT_EQ(log.text(), "");
}

TEST_F(UniformsTest, TextureLineIsPrintedEvenForAMissingUniform) {
    Node& node = make_node("uniforms", scratch_shader("uniforms", kUniformsShader));
    Image& picture = solid_picture("tex", 0, 1, 0);
    LogCapture log;
    // Even with no such uniform, the image line with the handle is printed first, then the
    // missing-uniform warning.
    node.texture("not_there", picture, nearest);
    EXPECT_EQ(log.text(), "image : " + std::to_string(static_cast<std::int64_t>(picture.handles[nearest])) +
                              "\nORVANE (node:592) WARNING: No uniform 'not_there' found in uniforms.glsl.\n");
}

// The compile error is the one line about a broken shader: wiring, uniforms
// and runs of the failed node after it say nothing, frame after frame.
TEST_F(UniformsTest, ANodeThatFailedToBuildIsReportedOnce) {
    LogCapture log;
    // The fragment stage uses an undeclared name, so the compile fails; everything logged by the
    // build is kept in built.
    Node& node = make_node("broken", scratch_shader("broken", "#ifdef fragment\nvoid main() { broken; }\n#endif\n"));
    const std::string built = log.text();
    EXPECT_NE(built.find("compile error in broken.glsl/fragment"), std::string::npos) << built;
    Image& picture = solid_picture("broken_picture", 0, 1, 0);
    // Two frames of drawing, setting a uniform and binding a texture on the failed node add only
    // one image line each.
    for (int frame = 0; frame < 2; ++frame) {
        draw_and_read(node);
        node.uniform("time", 0.5f);
        node.texture("picture", picture, nearest);
    }
    const std::string image_line = "image : " + std::to_string(static_cast<std::int64_t>(picture.handles[nearest])) + "\n";
    EXPECT_EQ(log.text(), built + image_line + image_line);
}

TEST_F(UniformsTest, ValuesStayWithTheirNodeWhenOthersDraw) {
    Node& first = make_node("uniforms", scratch_shader("uniforms", kUniformsShader));
    Node& second = make_node("solid", data_shader("solid"));
    // Both values are set before either node draws. Drawing the second binds its program, which
    // stays current afterwards, yet the first keeps its time.
    first.uniform("time", 0.25f);
    second.uniform("color", Vector<3, float>{1, 0, 0});
    draw_and_read(second);
    EXPECT_EQ(uniform_float(first.program, "time"), 0.25f);
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<GLuint>(current), second.program);
}

TEST_F(UniformsTest, ReloadCarriesValuesAndTexturesOver) {
    const std::string path = scratch_shader("uniforms", kUniformsShader);
    Node& node = make_node("uniforms", path);
    Image& green = solid_picture("green", 0, 1, 0);
    node.uniform("time", 0.0f);
    node.uniform("count", std::int32_t{0});
    node.texture("picture", green, nearest);
    // A diagonal of 0.5, 0.5, 1, 1 plus one off-diagonal entry, so every one of the 16 elements is
    // checked after the carry.
    Matrix4 scaled = Matrix4::diagonal({0.5f, 0.5f, 1, 1});
    scaled.at(1, 4) = 0.25f;
    node.uniform("object_to_clip", scaled);
    node.uniform("time", 0.75f);
    const GLint weights = glGetUniformLocation(node.program, "weights");
    const float weight_values[3] = {0.25f, 0.5f, 0.5f};
    // The weights are written through GL directly rather than through the node, yet the reload
    // still carries the first one over.
    glProgramUniform1fv(node.program, weights, 3, weight_values);
    // Traced: the picture gives green, tint was never set and so adds zero, and flag is false so
    // the count term is zero, which leaves y at 1.
    EXPECT_NEAR(draw_and_read(node).y, 1.0f, 1e-6f);

    // A compatible edit: a new uniform, used so that it stays, moves the
    // locations of those after it.
    std::string edited = kUniformsShader;
    edited.insert(edited.find("uniform float time;"), "uniform float padding_first;\n");
    // The 11 characters of "tint * time" are replaced, so padding_first is read and survives
    // linking.
    edited.replace(edited.find("tint * time"), 11, "tint * (time + padding_first)");
    scratch_shader("uniforms", edited);
    const GLuint old_program = node.program;
    const GLint old_time = glGetUniformLocation(old_program, "time");
    const GLint old_weights = glGetUniformLocation(old_program, "weights");
    LogCapture log;
    node.reload();
    EXPECT_NE(node.program, old_program);
    ASSERT_GE(glGetUniformLocation(node.program, "padding_first"), 0);
    EXPECT_NE(glGetUniformLocation(node.program, "time"), old_time);
    EXPECT_NE(glGetUniformLocation(node.program, "weights"), old_weights);
    // The replaced program is deleted, not left alive beside the new one.
    EXPECT_FALSE(glIsProgram(old_program));
    EXPECT_EQ(uniform_float(node.program, "time"), 0.75f);
    float matrix[16] = {};
    glGetUniformfv(node.program, glGetUniformLocation(node.program, "object_to_clip"), matrix);
    // Compared element by element with the matrix's own storage, so a transposed or partial carry
    // fails.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(matrix[i], scaled.elements[i]) << i;
    float carried[3] = {-1, -1, -1};
    for (int i = 0; i < 3; ++i) {
        const std::string element = "weights[" + std::to_string(i) + "]";
        glGetUniformfv(node.program, glGetUniformLocation(node.program, element.c_str()), &carried[i]);
    }
    EXPECT_EQ(carried[0], 0.25f);
    EXPECT_EQ(carried[1], 0.0f);  // only an array's first element is carried over
    EXPECT_EQ(carried[2], 0.0f);
    // The bool flag is the one uniform whose carry is refused, and its warning is the only line
    // logged.
    EXPECT_EQ(log.text(), "ORVANE (node:227) WARNING: Uniform type bool not supported.\n");
    // The texture survived: the centre still shows green.
    const auto pixel = draw_and_read(node);
    EXPECT_NEAR(pixel.x, 0.0f, 1e-6f);
    EXPECT_NEAR(pixel.y, 1.0f, 1e-6f);
}

TEST_F(UniformsTest, BrokenReloadKeepsTheOldProgramAndItsValues) {
    const std::string path = scratch_shader("uniforms", kUniformsShader);
    Node& node = make_node("uniforms", path);
    node.uniform("time", 0.5f);
    const GLuint program = node.program;
    scratch_shader("uniforms", "#ifdef fragment\nvoid main() { broken; }\n#endif\n");
    LogCapture log;
    node.reload();
    EXPECT_NE(log.text().find("compile error in uniforms.glsl/fragment"), std::string::npos);
    // A failed compile leaves the node untouched: the old program keeps running with the values it
    // already holds.
    EXPECT_EQ(node.program, program);
    EXPECT_TRUE(glIsProgram(program));
    EXPECT_EQ(uniform_float(program, "time"), 0.5f);
    EXPECT_EQ(node.kind, 1);
    EXPECT_EQ(node.name, "uniforms.glsl");
}

// Setters, wiring and runs ask the driver nothing: what the program declares
// was read when it was built, and is read again when a reload replaces it
// (a broken reload keeps the old program and what it declared).
TEST_F(UniformsTest, LookupsAreMadeWhenTheProgramIsBuiltAndFollowItsRebuilds) {
    Node& node = make_node("uniforms", scratch_shader("uniforms", kUniformsShader));
    Image& green = solid_picture("green", 0, 1, 0);
    {
#ifndef _WIN32
        // Counts driver calls made inside this block; describe_calls lists them, so an empty
        // string means there were none.
        DriverWaitCount waits;
#endif
        LogCapture log;
        node.uniform("object_to_clip", Matrix4::identity());
        node.uniform("weights[2]", 0.5f);
        node.uniform("unused", Vector<3, float>{1, 2, 3});
        node.texture("picture", green, nearest);
        node.output("out_color", make_image("uniform_target", 4, 4, kFormatRgba32f));
        node.input("position", buffer("unit_square.positions"));
        node.run();
#ifndef _WIN32
        EXPECT_EQ(describe_calls(waits.calls()), "");
#endif
        EXPECT_TRUE(log.has_line("ORVANE (node:558) WARNING: No uniform 'unused' found in uniforms.glsl.")) << log.text();
    }
    EXPECT_EQ(uniform_float(node.program, "weights[2]"), 0.5f);

    // A new uniform first moves the locations of all the others.
    std::string edited = kUniformsShader;
    edited.insert(edited.find("uniform float time;"), "uniform float padding_first;\n");
    edited.replace(edited.find("tint * time"), 11, "tint * (time + padding_first)");
    scratch_shader("uniforms", edited);
    const GLint old_time = glGetUniformLocation(node.program, "time");
    node.reload();
    // Asserted, because the rest only proves something if the locations really moved.
    ASSERT_NE(glGetUniformLocation(node.program, "time"), old_time);
    node.uniform("time", 0.5f);
    node.uniform("padding_first", 2.0f);
    EXPECT_EQ(uniform_float(node.program, "time"), 0.5f);
    EXPECT_EQ(uniform_float(node.program, "padding_first"), 2.0f);
    EXPECT_NEAR(draw_and_read(node).y, 1.0f, 1e-6f);  // the picture, at its sampler's new place

    scratch_shader("uniforms", "#ifdef fragment\nvoid main() { broken; }\n#endif\n");
    LogCapture log;
    node.reload();
    // The broken reload kept the old program and its table, so padding_first is still found and
    // written without a warning.
    node.uniform("padding_first", 3.0f);
    EXPECT_EQ(uniform_float(node.program, "padding_first"), 3.0f);
    EXPECT_EQ(log.text().find("No uniform"), std::string::npos) << log.text();
}

TEST(UniformCarry, BindlessHandlesOfEverySamplerAndImageTypeAreCarriedWhole) {
    for (GLenum type : {GL_SAMPLER_2D, GL_SAMPLER_3D, GL_SAMPLER_CUBE, GL_SAMPLER_2D_ARRAY, GL_INT_SAMPLER_2D,
                        GL_UNSIGNED_INT_SAMPLER_BUFFER, GL_SAMPLER_2D_SHADOW, GL_IMAGE_2D, GL_IMAGE_BUFFER,
                        GL_UNSIGNED_INT64_ARB}) {
        // In bindless mode each of these sampler and image types, and the 64-bit unsigned token,
        // is carried over as a handle. In bound mode none of them is.
        EXPECT_TRUE(carried_as_handle(type, TextureBindingMode::bindless)) << std::hex << type;
        EXPECT_FALSE(carried_as_handle(type, TextureBindingMode::bound)) << std::hex << type;
    }
    // Plain ints and matrices are carried as values even in bindless mode.
    EXPECT_FALSE(carried_as_handle(GL_INT, TextureBindingMode::bindless));
    EXPECT_FALSE(carried_as_handle(GL_FLOAT_MAT4, TextureBindingMode::bindless));
}
