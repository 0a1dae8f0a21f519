// A float RGBA picture being painted, with straight (not premultiplied)
// alpha and y pointing up: pixel (0, 0) is the bottom-left corner, which is
// also where a mesh's normalised coordinate (0, 0) samples it. Writers turn
// it into the top-row-first files the engine reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgba {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

inline Rgba rgb(float r, float g, float b, float a = 1.0f) { return {r, g, b, a}; }
// A colour from 0xRRGGBB.
Rgba hex(std::uint32_t code, float a = 1.0f);
Rgba mix(const Rgba& x, const Rgba& y, float t);
Rgba scaled(const Rgba& c, float k);  // colour times k, alpha kept

class Canvas {
public:
    Canvas(int width, int height, Rgba fill = {});

    int width() const { return width_; }
    int height() const { return height_; }
    // Height over width, the aspect a layer of this picture gets.
    float aspect() const { return static_cast<float>(height_) / static_cast<float>(width_); }

    Rgba& at(int x, int y) { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    const Rgba& at(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    // Bilinear read at pixel coordinates (centres at +0.5), clamped to the edge.
    Rgba sample(float x, float y) const;

    // Paints colour c over pixel (x, y) with coverage k in [0, 1] ("over").
    void blend(int x, int y, const Rgba& c, float k);

    // Every transparent pixel takes the colour of the nearest painted one, so
    // filtering and mipmaps never pull black into the edges.
    void bleed_edges(int passes = 8);
    // Replaces every pixel whose alpha is under threshold by opaque magenta,
    // the engine's transparent colour, and makes the rest opaque.
    void key_magenta(float threshold = 0.5f);

    // 8-bit sRGB-encoded RGBA (values are stored as authored), top row first.
    std::vector<std::uint8_t> rgba8_top_down() const;

private:
    int width_;
    int height_;
    std::vector<Rgba> pixels_;
};

// Writes a PNG (RGBA); false with a message on standard error on failure.
bool save_png(const Canvas& canvas, const std::string& path);
// Writes a baseline RGB TIFF, PackBits-compressed; alpha is dropped.
bool save_tiff(const Canvas& canvas, const std::string& path);
