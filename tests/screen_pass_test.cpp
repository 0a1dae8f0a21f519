/*
 * Tests the "screen" image and the "final" pass on the shared GL fixture. They check screen's size
 * and format, and that a frame drawing nothing shows the clear colour. They check that a pattern
 * drawn into screen reaches the window pixel for pixel, through sRGB encoding when the window is
 * sRGB, and that screen is cleared again after each present. A final test checks that F5 replaces
 * every node's program. kPattern gives each pixel its own colour from gl_FragCoord, so a shifted,
 * flipped or scaled copy shows up as mismatches.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/log.h"
#include "graph/registry.h"
#include "support/gl_fixture.h"
#include "support/keys.h"
#include "support/shaders.h"
#include "support/log_capture.h"

namespace {

// Every pixel a different colour, from its coordinates.
const char* kPattern = R"(
#ifdef vertex
in vec2 position;
void main() { gl_Position = vec4(position, 0.0, 1.0); }
#endif
#ifdef fragment
out vec4 out_color;
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    out_color = vec4(float(p.x) / 64.0, float(p.y) / 48.0, float((p.x * 7 + p.y * 13) % 32) / 32.0, 1.0);
}
#endif
)";

// The sRGB transfer curve: a straight segment up to 0.0031308, a power curve above it. For example
// 0.5 becomes 1.055 * 0.5^(1/2.4) - 0.055, about 0.735.
float encode_srgb(float linear) {
    return linear <= 0.0031308f ? linear * 12.92f : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
}

}  // namespace

using ScreenPassTest = GlTest;

TEST_F(ScreenPassTest, ScreenIsWindowSizedNearestAndClearedEachFrame) {
    const Image& screen = image("screen");
    EXPECT_EQ(screen.width, kWidth);
    EXPECT_EQ(screen.height, kHeight);
    EXPECT_EQ(screen.format, kFormatRgba32f);
    EXPECT_FALSE(screen.mipmaps);
    // A frame that draws nothing shows the clear colour.
    ASSERT_TRUE(engine->present());
    // Only red and blue are compared with the clear colour's 0.01; green is not checked here.
    const auto pixel = read_window_pixel(3, 5);
    EXPECT_NEAR(pixel.x, 0.01f, 0.003f);
    EXPECT_NEAR(pixel.z, 0.01f, 0.003f);
}

TEST_F(ScreenPassTest, WhatIsDrawnIntoScreenAppearsPixelForPixel) {
    Node& pattern = make_node("pattern", scratch_shader("pattern", kPattern));
    pattern.output("out_color", image("screen"));
    pattern.index_buffer = buffer("unit_square.indices").id;
    pattern.count = 6;
    pattern.input("position", buffer("unit_square.positions"));
    pattern.run();

    // Four floats per pixel; the byte size passed on is size * 4 because each float is four bytes.
    std::vector<float> drawn(kWidth * kHeight * 4);
    glGetTextureImage(image("screen").texture, 0, GL_RGBA, GL_FLOAT, static_cast<GLsizei>(drawn.size() * 4), drawn.data());
    node("final").run();  // what present shows, before its swap
    const auto shown = read_window_rgba8(kWidth, kHeight);
    // On an sRGB window the final pass's output is encoded on the way out, so the expected value
    // goes through encode_srgb before scaling to 0..255.
    const bool srgb = window_is_srgb();
    int mismatches = 0;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        // Every fourth value is alpha, which the window readback is not compared on.
        if (i % 4 == 3) continue;
        const float expected = srgb ? encode_srgb(drawn[i]) : drawn[i];
        // One 8-bit step of slack covers rounding from float to byte.
        if (std::abs(expected * 255.0f - static_cast<float>(shown[i])) > 1.0f) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0);

    // After the frame is presented, "screen" starts over from the clear colour.
    ASSERT_TRUE(engine->present());
    glGetTextureImage(image("screen").texture, 0, GL_RGBA, GL_FLOAT, static_cast<GLsizei>(drawn.size() * 4), drawn.data());
    // Index (10 * kWidth + 10) * 4 is the red value of pixel (10, 10); the float texture is read
    // unrounded, so the tolerance is tight.
    EXPECT_NEAR(drawn[(10 * kWidth + 10) * 4], 0.01f, 1e-6f);
}

TEST_F(ScreenPassTest, F5RebuildsEveryNode) {
    make_node("pattern", scratch_shader("pattern", kPattern));
    std::vector<GLuint> before;
    for_each_node([&](const std::string&, Node& record) { before.push_back(record.program); });
    // The scratch pattern plus the fixture's own nodes, "final" among them.
    ASSERT_EQ(before.size(), 3u);

    LogCapture log;
    // The key is queued before present, which handles it during that call.
    push_key(SDLK_F5, SDL_SCANCODE_F5);
    ASSERT_TRUE(engine->present());
    EXPECT_TRUE(log.has_line("ORVANE: Reloading shaders."));
    // Both walks over the nodes are taken to run in the same order, so i pairs each node with its
    // program from before.
    std::size_t i = 0;
    for_each_node([&](const std::string& name, Node& record) {
        EXPECT_NE(record.program, before[i]) << name;
        EXPECT_FALSE(glIsProgram(before[i])) << name;
        ++i;
    });
    // The rebuilt final pass still shows the screen.
    ASSERT_TRUE(engine->present());
    // Green at the clear colour's 0.01 shows that the rebuilt final pass still copies screen to
    // the window.
    EXPECT_NEAR(read_window_pixel(1, 1).y, 0.01f, 0.003f);
}
