// A real OpenGL 4.5 core context for GL tests: an Engine on SDL's offscreen
// driver (Mesa llvmpipe), or on WGL under Wine, small and hidden.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/engine.h"
#include "math/vector.h"

class GlTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;

    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<Engine> engine;
};

// True when the window stores sRGB-encoded colour (GL_FRAMEBUFFER_SRGB then
// encodes what is drawn, as on the offscreen driver).
bool window_is_srgb();

// Linear RGBA of the window's pixel (x, y), counted from the bottom left;
// sRGB storage is decoded.
Vector<4, float> read_window_pixel(int x, int y);

// Every RGBA8 pixel of the bound read framebuffer, bottom row first.
std::vector<unsigned char> read_window_rgba8(int width, int height);

