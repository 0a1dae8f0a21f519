// Canvas storage, compositing and the PNG writer (through SDL_image).
#include "canvas.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

// The code is 0xRRGGBB: 0x4D6B5E gives r = 77/255 ≈ 0.30, g = 107/255 ≈ 0.42 and b = 94/255 ≈
// 0.37.
Rgba hex(std::uint32_t code, float a) {
    return {static_cast<float>((code >> 16) & 0xFF) / 255.0f, static_cast<float>((code >> 8) & 0xFF) / 255.0f,
            static_cast<float>(code & 0xFF) / 255.0f, a};
}

// A linear blend per channel, alpha included. t is not clamped, so t = 0 gives x, t = 1 gives y,
// and values outside that range extrapolate.
Rgba mix(const Rgba& x, const Rgba& y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

// Alpha is left unchanged, so scaling darkens or brightens without changing coverage.
Rgba scaled(const Rgba& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// Pixels are stored row by row. Width is widened to size_t before the multiply.
Canvas::Canvas(int width, int height, Rgba fill)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height, fill) {}

// Bilinear sampling with pixel centers at +0.5, clamped at the edges. sample(1.0, 0.5) gives x =
// 0.5 and lands halfway between pixels 0 and 1 of row 0.
Rgba Canvas::sample(float x, float y) const {
    x = std::clamp(x - 0.5f, 0.0f, static_cast<float>(width_ - 1));
    y = std::clamp(y - 0.5f, 0.0f, static_cast<float>(height_ - 1));
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    const int x1 = std::min(x0 + 1, width_ - 1), y1 = std::min(y0 + 1, height_ - 1);
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    return mix(mix(at(x0, y0), at(x1, y0), fx), mix(at(x0, y1), at(x1, y1), fx), fy);
}

// Non-premultiplied "over" compositing, with k scaling the coverage; points off the canvas are
// ignored. Colour c with alpha 0.5 over an opaque pixel averages the two colours, while over a
// transparent pixel the result is c itself.
void Canvas::blend(int x, int y, const Rgba& c, float k) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    const float a = std::clamp(c.a * k, 0.0f, 1.0f);
    if (a <= 0.0f) return;
    Rgba& d = at(x, y);
    const float out_a = a + d.a * (1.0f - a);
    if (out_a <= 0.0f) return;
    const float keep = d.a * (1.0f - a);
    d.r = (c.r * a + d.r * keep) / out_a;
    d.g = (c.g * a + d.g * keep) / out_a;
    d.b = (c.b * a + d.b * keep) / out_a;
    d.a = out_a;
}

// Each pass widens the painted area by one pixel ring. Pixels filled in a pass are marked only in
// next, so neighbours in the same pass don't read them. Alpha is left as it was.
void Canvas::bleed_edges(int passes) {
    std::vector<std::uint8_t> painted(pixels_.size());
    for (std::size_t i = 0; i < pixels_.size(); ++i) painted[i] = pixels_[i].a > 0.004f;
    for (int pass = 0; pass < passes; ++pass) {
        std::vector<std::uint8_t> next = painted;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * width_ + x;
                if (painted[i]) continue;
                float r = 0, g = 0, b = 0, n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int u = x + dx, v = y + dy;
                        if (u < 0 || v < 0 || u >= width_ || v >= height_) continue;
                        const std::size_t j = static_cast<std::size_t>(v) * width_ + u;
                        if (!painted[j]) continue;
                        r += pixels_[j].r, g += pixels_[j].g, b += pixels_[j].b, n += 1;
                    }
                if (n == 0) continue;
                pixels_[i] = {r / n, g / n, b / n, pixels_[i].a};
                next[i] = 1;
            }
        painted.swap(next);
    }
}

void Canvas::key_magenta(float threshold) {
    for (Rgba& p : pixels_) p = p.a < threshold ? Rgba{1, 0, 1, 1} : Rgba{p.r, p.g, p.b, 1.0f};
}

// Rows are written from the top (y = height - 1) down, because canvas y counts up. Each channel is
// clamped and rounded: 0.5 becomes 128.
std::vector<std::uint8_t> Canvas::rgba8_top_down() const {
    std::vector<std::uint8_t> bytes(pixels_.size() * 4);
    std::size_t o = 0;
    for (int y = height_ - 1; y >= 0; --y)
        for (int x = 0; x < width_; ++x) {
            const Rgba& p = at(x, y);
            for (float v : {p.r, p.g, p.b, p.a})
                bytes[o++] = static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
        }
    return bytes;
}

bool save_png(const Canvas& canvas, const std::string& path) {
    std::vector<std::uint8_t> bytes = canvas.rgba8_top_down();
    // The surface uses bytes in place without copying, so bytes must outlive it. It is freed below
    // while bytes is still in scope.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(bytes.data(), canvas.width(), canvas.height(), 32,
                                                              canvas.width() * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        std::fprintf(stderr, "art: no surface for '%s': %s\n", path.c_str(), SDL_GetError());
        return false;
    }
    // IMG_SavePNG returns 0 on success.
    const bool saved = IMG_SavePNG(surface, path.c_str()) == 0;
    if (!saved) std::fprintf(stderr, "art: could not write '%s': %s\n", path.c_str(), SDL_GetError());
    // The surface is freed on both the success and failure paths.
    SDL_FreeSurface(surface);
    return saved;
}
