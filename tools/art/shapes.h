// Shapes as signed distance functions in pixel units (negative inside),
// each with a bounding box so painting only visits the pixels it can touch.
// Combinators keep exact distances outside and good-enough ones inside.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

struct V2 {
    float x = 0.0f, y = 0.0f;
};

inline V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
inline V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
inline V2 operator*(V2 a, float k) { return {a.x * k, a.y * k}; }
inline float dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
inline float length(V2 a) { return std::sqrt(dot(a, a)); }
inline V2 lerp(V2 a, V2 b, float t) { return a + (b - a) * t; }
inline V2 rotated(V2 a, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {a.x * c - a.y * s, a.x * s + a.y * c};
}

struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    Box grown(float m) const { return {x0 - m, y0 - m, x1 + m, y1 + m}; }
};

inline Box united(const Box& a, const Box& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

struct Shape {
    std::function<float(V2)> distance;
    Box bounds;
    float operator()(V2 p) const { return distance(p); }
};

Shape circle(V2 c, float r);
Shape ellipse(V2 c, float rx, float ry);
// A box of half size (hx, hy) turned by angle, with corners rounded by r.
Shape rounded_box(V2 c, float hx, float hy, float r, float angle = 0.0f);
// A stroke from a to b with radius ra at a and rb at b (a tapered capsule).
Shape capsule(V2 a, V2 b, float ra, float rb);
Shape capsule(V2 a, V2 b, float r);
// A closed polygon (any winding), optionally rounded outwards by r.
Shape polygon(std::vector<V2> points, float r = 0.0f);
// A polyline stroke of radius r through points.
Shape stroke(std::vector<V2> points, float r);

Shape unite(const Shape& a, const Shape& b);
// Smooth union with blend radius k.
Shape unite_smooth(const Shape& a, const Shape& b, float k);
Shape subtract(const Shape& a, const Shape& b);
Shape intersect(const Shape& a, const Shape& b);
// The shape grown by r (negative shrinks).
Shape inflate(const Shape& a, float r);
// The shape mirrored about the vertical line x = axis.
Shape mirrored_x(const Shape& a, float axis);

// Value noise in [0, 1] at p (period 1), and a fractal sum of octaves.
float value_noise(V2 p, int seed = 0);
float fbm(V2 p, int octaves = 4, int seed = 0);
// A repeatable hash in [0, 1) for integer coordinates.
float hash2(int x, int y, int seed = 0);
// Value noise and fbm that repeat every period units along x and y.
float tiled_noise(V2 p, int period, int seed = 0);
float tiled_fbm(V2 p, int period, int octaves = 4, int seed = 0);
