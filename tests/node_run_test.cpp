/*
 * Runs nodes built through the registry inside the GL test fixture and reads their render targets
 * back as floats, to check what each run leaves in the textures and in GL state. square_node wires
 * a node to draw the unit square from its index and position buffers, and lit_texels and texel
 * read the result back. The tests cover face culling and wireframe being switched off again after
 * a draw, instance counts including invalid ones, a compute run over storage buffers, and clearing
 * colour and depth outputs and the window.
 */
#include <gtest/gtest.h>

#include "base/log.h"
#include "graph/registry.h"
#include "support/gl_fixture.h"
#include "support/shaders.h"
#include "support/log_capture.h"

namespace {

// Targets are 8 by 8, so a fully covered one has 64 lit texels.
constexpr int kSize = 8;

// A node drawing the unit square into a fresh kSize x kSize target.
Node& square_node(const std::string& name, const std::string& shader, Image& target) {
    Node& node = make_node(name, data_shader(shader));
    node.output("out_color", target);
    // Six indices draw the square as two triangles.
    node.index_buffer = buffer("unit_square.indices").id;
    node.count = 6;
    node.input("position", buffer("unit_square.positions"));
    return node;
}

Vector<4, float> texel(const Image& image, int x, int y) {
    float pixel[4] = {};
    // Reads one texel of mip level 0 as four floats; the byte size passed is 16, the size of
    // pixel.
    glGetTextureSubImage(image.texture, 0, x, y, 0, 1, 1, 1, GL_RGBA, GL_FLOAT, sizeof pixel, pixel);
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

int lit_texels(const Image& image) {
    // Four floats per texel; the byte size given to GL is the float count times four, the size of
    // a float.
    std::vector<float> pixels(static_cast<std::size_t>(image.width * image.height * 4));
    glGetTextureImage(image.texture, 0, GL_RGBA, GL_FLOAT, static_cast<GLsizei>(pixels.size() * 4), pixels.data());
    int lit = 0;
    // A texel counts as lit when its red channel is above 0.5, so only red output is counted.
    for (std::size_t i = 0; i < pixels.size(); i += 4) lit += pixels[i] > 0.5f;
    return lit;
}

}  // namespace

using NodeRunTest = GlTest;

TEST_F(NodeRunTest, CullingIsOnlyActiveInsideTheDraw) {
    Image& target = make_image("target", kSize, kSize, kFormatRgba32f);
    Node& solid = square_node("solid", "solid", target);
    solid.uniform("color", Vector<3, float>{1, 0, 0});
    // The square's winding is counter-clockwise; mirror it to face away.
    Buffer& mirrored = make_buffer("mirrored", std::vector<Vector<2, float>>{{1, -1}, {-1, -1}, {-1, 1}, {1, 1}});
    solid.input("position", mirrored);

    solid.clear({0, 0, 0, 0});
    solid.run();  // default GL_BACK: the back-facing square is culled
    EXPECT_EQ(lit_texels(target), 0);
    // The node enables culling only for its own draw and turns it off afterwards, leaving
    // GL_CULL_FACE disabled.
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));

    // Zero turns culling off, so the same mirrored square now covers all 64 texels.
    solid.cull_face = 0;
    solid.run();
    EXPECT_EQ(lit_texels(target), kSize * kSize);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
}

TEST_F(NodeRunTest, WireframeDrawsLinesAndRestoresFill) {
    Image& target = make_image("target", 32, 32, kFormatRgba32f);
    Node& solid = square_node("solid", "solid", target);
    solid.uniform("color", Vector<3, float>{1, 0, 0});
    // Primitive 3 switches the node to wireframe, so only triangle edges are drawn, fewer than
    // half of the 1024 texels.
    solid.set_primitive(3);
    solid.clear({0, 0, 0, 0});
    solid.run();
    EXPECT_LT(lit_texels(target), 32 * 32 / 2);
    EXPECT_EQ(texel(target, 16, 8).x, 0.0f);  // inside a triangle, off its edges
    GLint polygon_mode[2] = {};
    glGetIntegerv(GL_POLYGON_MODE, polygon_mode);
    // The run sets line polygon mode only for its draw and puts GL_FILL back afterwards.
    EXPECT_EQ(polygon_mode[0], GL_FILL);

    // The wireframe flag survives a later set_primitive(0), which changes only the mode back to
    // triangles.
    solid.set_primitive(0);  // triangles again, still wireframe
    EXPECT_TRUE(solid.wireframe);
    EXPECT_EQ(solid.mode, static_cast<GLenum>(GL_TRIANGLES));
    solid.set_primitive(2);
    EXPECT_EQ(solid.mode, static_cast<GLenum>(GL_POINTS));
    solid.set_primitive(1);
    EXPECT_EQ(solid.mode, static_cast<GLenum>(GL_LINES));
}

TEST_F(NodeRunTest, InstanceCounts) {
    Image& target = make_image("target", kSize, 1, kFormatRgba32f);
    Node& columns = square_node("columns", "instanced", target);
    columns.cull_face = 0;
    // An 8 by 1 target: each instance lights two texels, so one instance lights 2 and three light
    // 6.
    for (int instances : {1, 3}) {
        columns.instances = instances;
        columns.clear({0, 0, 0, 0});
        columns.run();
        EXPECT_EQ(lit_texels(target), 2 * instances) << instances;  // each instance covers a quarter
    }
    // Five instances would light 10 texels, but the fifth lies past the target, so all 8 are lit
    // and no more.
    columns.instances = 5;  // the fifth lands outside
    columns.clear({0, 0, 0, 0});
    columns.run();
    EXPECT_EQ(lit_texels(target), kSize);

    LogCapture log;
    columns.instances = 0;
    columns.clear({0, 0, 0, 0});
    columns.run();
    EXPECT_EQ(lit_texels(target), 0);
    // No clear here; the target is still empty from the run with zero instances, and the refused
    // run must not draw into it.
    columns.instances = -2;
    columns.run();
    EXPECT_EQ(log.text(),
              "ORVANE (node:406) ERROR: Invalid instance count '0'.\n"
              "ORVANE (node:406) ERROR: Invalid instance count '-2'.\n");
}

TEST_F(NodeRunTest, ComputeRunBindsStorageAndLeavesFramebufferAlone) {
    Node& sum = make_node("sum", data_shader("fill_ssbo"));
    const Buffer& a = make_buffer("a", std::vector<std::int32_t>{1, 2, 3, 4});
    const Buffer& b = make_buffer("b", std::vector<std::int32_t>{10, 20, 30, 40});
    const Buffer& out = make_buffer("out", std::vector<std::int32_t>(4, 0));
    sum.storage("first_buffer", a);
    sum.storage("second_buffer", b);
    sum.storage("sum_buffer", out);
    sum.set_groups(1);
    // The second group dimension reads 1 after set_groups(1).
    EXPECT_EQ(sum.groups[1], 1u);

    Image& target = make_image("target", 5, 3, kFormatRgba32f);
    Node& solid = square_node("solid", "solid", target);
    solid.run();
    GLint framebuffer = -1, viewport[4] = {};
    // Runs after the draw node so the check shows the compute run keeps the draw node's
    // framebuffer bound and its 5-pixel-wide viewport.
    sum.run();
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(static_cast<GLuint>(framebuffer), solid.framebuffer);
    EXPECT_EQ(viewport[2], 5);

    // Makes the shader's storage writes visible to the read-back below.
    glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
    std::int32_t result[4] = {};
    glGetNamedBufferSubData(out.id, 0, sizeof result, result);
    // Element by element: 1 + 10 = 11 and 4 + 40 = 44.
    EXPECT_EQ(result[0], 11);
    EXPECT_EQ(result[3], 44);
}

TEST_F(NodeRunTest, ClearsColourAndDepth) {
    Node& two = make_node("two", data_shader("two_outputs"));
    Image& first = make_image("first", 4, 4, kFormatRgba32f);
    Image& second = make_image("second", 4, 4, kFormatRgba32f);
    Image& depth = make_image("depth", 4, 4, kFormatDepth32);
    two.output("first", first);
    two.output("second", second);
    two.output("depth", depth);
    // One clear colour fills every colour output: first holds 0.02 in green and second 0.03 in
    // blue.
    two.clear({0.01f, 0.02f, 0.03f, 0.0f});
    EXPECT_NEAR(texel(first, 1, 1).y, 0.02f, 1e-6f);
    EXPECT_NEAR(texel(second, 3, 3).z, 0.03f, 1e-6f);

    two.clear_depth(0.25f);
    float stored = -1;
    glGetTextureSubImage(depth.texture, 0, 0, 0, 0, 1, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, sizeof stored, &stored);
    EXPECT_NEAR(stored, 0.25f, 1e-6f);

    // The square lies at depth 0.75 (z 0.5): hidden behind 0.25, drawn over 1.0.
    two.index_buffer = buffer("unit_square.indices").id;
    two.count = 6;
    two.input("position", buffer("unit_square.positions"));
    two.clear({0, 0, 0, 0});
    // The node does not enable depth testing itself, so the test turns it on around each run, with
    // GL's default less-than comparison.
    glEnable(GL_DEPTH_TEST);
    two.run();
    glDisable(GL_DEPTH_TEST);
    EXPECT_EQ(texel(first, 2, 2).x, 0.0f);
    two.clear_depth(1.0f);
    glEnable(GL_DEPTH_TEST);
    two.run();
    glDisable(GL_DEPTH_TEST);
    EXPECT_EQ(texel(first, 2, 2).x, 1.0f);
    EXPECT_EQ(texel(second, 2, 2).z, 1.0f);
}

TEST_F(NodeRunTest, ClearingTheWindowNodeIgnoresItsViewportSize) {
    Node& final_pass = node("final");
    final_pass.width = 2;
    final_pass.height = 2;
    final_pass.clear({1, 0, 0, 0});
    // The clear covers the whole window, including its far corner, even though the node's size is
    // 2 by 2.
    EXPECT_NEAR(read_window_pixel(kWidth - 1, kHeight - 1).x, 1.0f, 1e-3f);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 2);
    EXPECT_EQ(viewport[3], 2);
}
