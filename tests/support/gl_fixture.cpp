/*
 * Gives each GL test a fresh hidden Engine and reads window pixels back, decoding sRGB storage to
 * linear values when the window uses it.
 */
#include "support/gl_fixture.h"

#include <cmath>

void GlTest::SetUp() {
    engine = std::make_unique<Engine>(kWidth, kHeight, DisplayMode::hidden, "test", 32, 24);
    // A fatal failure here keeps the test body from running.
    ASSERT_TRUE(engine->ready());
}

void GlTest::TearDown() { engine.reset(); }

namespace {

// The standard sRGB decode: 0.5 becomes about 0.214.
float srgb_to_linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

}  // namespace

Vector<4, float> read_window_pixel(int x, int y) {
    float rgba[4] = {};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_FLOAT, rgba);
    if (window_is_srgb())
        for (int i = 0; i < 3; ++i) rgba[i] = srgb_to_linear(rgba[i]);
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

bool window_is_srgb() {
    GLint encoding = GL_LINEAR;
    // If the query leaves encoding untouched, the initial GL_LINEAR makes the window count as
    // linear.
    glGetNamedFramebufferAttachmentParameteriv(0, GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING, &encoding);
    return encoding == GL_SRGB;
}

std::vector<unsigned char> read_window_rgba8(int width, int height) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // Packing alignment 1 keeps rows tight at width·4 bytes each, matching the vector's size.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}
