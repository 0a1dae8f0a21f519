/*
 * Inspects the GL objects that a node's input, output and storage calls fill in: vertex array
 * attribute formats, the draw buffer table and framebuffer attachments, and shader storage binding
 * points. Queries go straight to GL through direct state access, so each check reads what the
 * driver holds, not only the node's own fields. LogCapture pins the exact warning or error line
 * logged when a name, location or buffer type does not match the shader.
 */
#include <gtest/gtest.h>

#include "base/log.h"
#include "graph/registry.h"
#include "support/gl_fixture.h"
#include "support/shaders.h"
#include "support/log_capture.h"

namespace {

GLint vertex_array_attribute(GLuint vertex_array, GLuint index, GLenum property) {
    // Starts at -1 so a query that writes nothing stays visibly different from any valid answer.
    GLint value = -1;
    glGetVertexArrayIndexediv(vertex_array, index, property, &value);
    return value;
}

// Returns the name of the object attached at that point, as the GL query reports it, or -1 if
// nothing is written.
GLint attachment_name(GLuint framebuffer, GLenum attachment) {
    GLint name = -1;
    glGetNamedFramebufferAttachmentParameteriv(framebuffer, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    return name;
}

}  // namespace

using NodeWiringTest = GlTest;

TEST_F(NodeWiringTest, FinalPositionInputIsTwoFloatsStrideEightAndCountStaysSix) {
    Node& final_pass = node("final");
    const GLint location = glGetProgramResourceLocation(final_pass.program, GL_PROGRAM_INPUT, "position");
    ASSERT_GE(location, 0);
    const auto attribute = static_cast<GLuint>(location);
    EXPECT_EQ(vertex_array_attribute(final_pass.vertex_array, attribute, GL_VERTEX_ATTRIB_ARRAY_ENABLED), 1);
    EXPECT_EQ(vertex_array_attribute(final_pass.vertex_array, attribute, GL_VERTEX_ATTRIB_ARRAY_SIZE), 2);
    EXPECT_EQ(vertex_array_attribute(final_pass.vertex_array, attribute, GL_VERTEX_ATTRIB_ARRAY_TYPE), GL_FLOAT);
    // Two floats of four bytes each give the stride of 8 bytes between vertices.
    EXPECT_EQ(vertex_array_attribute(final_pass.vertex_array, attribute, GL_VERTEX_BINDING_STRIDE), 8);
    // Zero means the values are fed as float attributes, not integer ones.
    EXPECT_EQ(vertex_array_attribute(final_pass.vertex_array, attribute, GL_VERTEX_ATTRIB_ARRAY_INTEGER), 0);
    EXPECT_EQ(final_pass.count, 6);
}

TEST_F(NodeWiringTest, InputSetsCountEvenWithoutTheInputAndFeedsIntegers) {
    Node& solid = make_node("solid", data_shader("solid"));
    const Buffer& many = make_buffer("many", std::vector<Vector<2, float>>(300));
    LogCapture log;
    // The count is taken from the buffer's 300 elements even though the shader has no such input,
    // which is only warned about.
    solid.input("not_declared", many);
    EXPECT_EQ(solid.count, 300);
    EXPECT_EQ(log.text(), "ORVANE (node:444) WARNING: No input 'not_declared' in 'solid.glsl'.\n");

    const std::string path = scratch_shader("joints",
                                            "#ifdef vertex\n"
                                            "in ivec4 joint_indices;\n"
                                            "void main() { gl_Position = vec4(joint_indices); }\n"
                                            "#endif\n");
    Node& joints = make_node("joints", path);
    const Buffer& ids = make_buffer("ids", std::vector<Vector<4, int>>(5));
    joints.input("joint_indices", ids);
    const auto location =
        static_cast<GLuint>(glGetProgramResourceLocation(joints.program, GL_PROGRAM_INPUT, "joint_indices"));
    // An ivec4 input is set up as an integer attribute of GL_INT, so values reach the shader
    // unconverted.
    EXPECT_EQ(vertex_array_attribute(joints.vertex_array, location, GL_VERTEX_ATTRIB_ARRAY_INTEGER), 1);
    EXPECT_EQ(vertex_array_attribute(joints.vertex_array, location, GL_VERTEX_ATTRIB_ARRAY_TYPE), GL_INT);

    log.clear();
    Buffer odd = ids;
    // A copy with a component count of -1 matches no known layout and is rejected with an error.
    odd.components = -1;
    joints.input("joint_indices", odd);
    EXPECT_EQ(log.text(), "ORVANE (node:439) ERROR: Unrecognized buffer type used in direct Node::input.\n");
}

TEST_F(NodeWiringTest, OutputsFillTheDrawBufferTableByLocation) {
    Node& two = make_node("two", data_shader("two_outputs"));
    ASSERT_GE(two.draw_buffers.size(), 2u);
    // Before any output is attached, every slot of the table is GL_NONE.
    for (GLenum entry : two.draw_buffers) EXPECT_EQ(entry, static_cast<GLenum>(GL_NONE));
    Image& red = make_image("red", 8, 8, kFormatRgba32f);
    Image& blue = make_image("blue", 4, 2, kFormatRgba32f);
    two.output("first", red);
    two.output("second", blue);
    // Each output goes to the slot of its location: first at 0, second at 1; later slots stay
    // GL_NONE.
    EXPECT_EQ(two.draw_buffers[0], static_cast<GLenum>(GL_COLOR_ATTACHMENT0));
    EXPECT_EQ(two.draw_buffers[1], static_cast<GLenum>(GL_COLOR_ATTACHMENT1));
    for (std::size_t i = 2; i < two.draw_buffers.size(); ++i) EXPECT_EQ(two.draw_buffers[i], static_cast<GLenum>(GL_NONE));
    EXPECT_EQ(two.width, 4);  // the last image attached decides the viewport
    EXPECT_EQ(two.height, 2);

    // A second image at the same output replaces the first.
    Image& other = make_image("other", 16, 16, kFormatRgba32f);
    two.output("first", other);
    // The new texture takes attachment 0 and the node's size follows it to 16.
    EXPECT_EQ(attachment_name(two.framebuffer, GL_COLOR_ATTACHMENT0), static_cast<GLint>(other.texture));
    EXPECT_EQ(two.width, 16);
}

TEST_F(NodeWiringTest, DepthImagesAttachByFormatAndMissingOutputsAreErrors) {
    Node& two = make_node("two", data_shader("two_outputs"));
    Image& depth = make_image("depth", 8, 8, kFormatDepth32);
    LogCapture log;
    // A depth-format image goes to the depth attachment whatever output name is given, and nothing
    // is logged.
    two.output("whatever_name", depth);
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(attachment_name(two.framebuffer, GL_DEPTH_ATTACHMENT), static_cast<GLint>(depth.texture));

    Image& small = make_image("small", 3, 5, kFormatRgba32f);
    two.output("no_such_output", small);
    EXPECT_EQ(log.text(), "ORVANE (node:481) ERROR: No output 'no_such_output' in 'two_outputs.glsl'.\n");
    EXPECT_EQ(two.width, 3);  // the size follows the image all the same

    // A location beyond the table is refused the same way, never written past its end.
    log.clear();
    // Shrinking the table to one slot puts the location of second, 1, outside it.
    two.draw_buffers.resize(1);
    two.output("second", small);
    EXPECT_EQ(log.text(), "ORVANE (node:481) ERROR: No output 'second' in 'two_outputs.glsl'.\n");
    // The refused output leaves the table at one slot.
    EXPECT_EQ(two.draw_buffers.size(), 1u);
}

TEST_F(NodeWiringTest, StorageBlocksTakeBindingPointsInCallOrder) {
    Node& sum = make_node("sum", data_shader("fill_ssbo"));
    const Buffer& a = make_buffer("a", std::vector<std::int32_t>(4, 1));
    const Buffer& b = make_buffer("b", std::vector<std::int32_t>(4, 2));
    sum.storage("first_buffer", a);
    // Each call takes the next binding point, even for the same block, so the second call's buffer
    // b gets point 1 and the block's binding reads 1.
    sum.storage("first_buffer", b);
    ASSERT_EQ(sum.storage_blocks.size(), 2u);
    EXPECT_EQ(sum.storage_blocks[1].buffer, b.id);
    const GLuint block = glGetProgramResourceIndex(sum.program, GL_SHADER_STORAGE_BLOCK, "first_buffer");
    const GLenum property = GL_BUFFER_BINDING;
    GLint binding = -1;
    glGetProgramResourceiv(sum.program, GL_SHADER_STORAGE_BLOCK, block, 1, &property, 1, nullptr, &binding);
    EXPECT_EQ(binding, 1);

    // An unknown block still uses up its binding point.
    sum.storage("no_such_block", a);
    EXPECT_EQ(sum.storage_blocks.size(), 3u);
}
