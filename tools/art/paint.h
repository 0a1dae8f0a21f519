// Painting a shape onto a canvas as a drawn object: a fill (flat, a
// gradient or a per-pixel pattern), shading from a rounded bevel lit from
// the upper left, ink hatching in the shadows, a grain texture and an ink
// outline. The same bevel can be written into a height field, from which
// normal maps and depth pictures are made.
#pragma once

#include <functional>
#include <vector>

#include "canvas.h"
#include "shapes.h"

// Per-pixel height in pixels (0 where nothing was painted) and coverage.
struct HeightField {
    HeightField(int width, int height) : w(width), h(height), z(static_cast<std::size_t>(width) * height, 0.0f) {}
    int w, h;
    std::vector<float> z;
    float& at(int x, int y) { return z[static_cast<std::size_t>(y) * w + x]; }
    float at(int x, int y) const { return z[static_cast<std::size_t>(y) * w + x]; }
};

struct Material {
    Rgba base = rgb(0.6f, 0.6f, 0.6f);
    Rgba shade = rgb(0.15f, 0.12f, 0.25f);   // colour the shadow side turns to
    std::function<Rgba(V2)> pattern;          // replaces base when set
    float bevel = 12.0f;                      // radius of the rounded edge, pixels
    float shading = 0.75f;                    // 0 flat, 1 full light and shadow
    float gloss = 0.0f;                       // strength of the specular spot
    float grain = 0.06f;                      // noise texture strength
    float grain_scale = 9.0f;                 // noise feature size, pixels
    float hatching = 0.0f;                    // ink hatching strength in shadow
    Rgba ink = rgb(0.06f, 0.05f, 0.09f);
    float outline = 2.5f;                     // ink outline width, pixels (0: none)
    float opacity = 1.0f;
    float height_base = 0.0f;                 // added to the bevel in the height field
};

// Paints shape with material; also raises heights (when given) to the
// shape's bevel profile where it covers.
void paint(Canvas& canvas, const Shape& shape, const Material& material, HeightField* heights = nullptr);

// A soft glow: colour added "over" with coverage falling off over radius.
void glow(Canvas& canvas, const Shape& shape, Rgba color, float radius);

// A tangent-space normal map (RGB = normal * 0.5 + 0.5, alpha = coverage)
// from heights, with strength scaling the slopes.
Canvas normal_map(const HeightField& heights, const Canvas& coverage, float strength);
// A grey depth picture: near (high) is white, far is black, alpha = coverage.
Canvas depth_map(const HeightField& heights, const Canvas& coverage, float near_height);

// A flat fill: no shading, grain or outline.
inline Material flat(Rgba color) {
    Material m;
    m.base = color;
    m.bevel = 0.0f;
    m.shading = 0.0f;
    m.grain = 0.0f;
    m.outline = 0.0f;
    return m;
}

// Lowers (depth > 0) or raises (depth < 0) heights under shape by depth,
// with the shape's anti-aliased coverage: panel lines and rivets.
void carve(HeightField& heights, const Shape& shape, float depth);
