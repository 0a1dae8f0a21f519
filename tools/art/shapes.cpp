// Signed distance shapes and noise.
#include "shapes.h"

#include <limits>

namespace {

// Projects p onto ab and clamps the fraction t to [0, 1]. The floor on len2 turns a zero-length
// segment into the distance to a. For a=(0,0), b=(10,0) and p=(14,3), t clamps to 1 and the result
// is 5.
float segment_distance(V2 p, V2 a, V2 b, float& t) {
    const V2 pa = p - a, ba = b - a;
    const float len2 = std::max(dot(ba, ba), 1e-12f);
    t = std::clamp(dot(pa, ba) / len2, 0.0f, 1.0f);
    return length(pa - ba * t);
}

// Needs at least one point, since points[0] seeds the box.
Box bounds_of(const std::vector<V2>& points, float margin) {
    Box b{points[0].x, points[0].y, points[0].x, points[0].y};
    for (V2 p : points) b = united(b, {p.x, p.y, p.x, p.y});
    return b.grown(margin);
}

}  // namespace

Shape circle(V2 c, float r) {
    return {[=](V2 p) { return length(p - c) - r; }, {c.x - r, c.y - r, c.x + r, c.y + r}};
}

Shape ellipse(V2 c, float rx, float ry) {
    // Scaled-circle distance corrected by the gradient length: close enough
    // near the edge, which is where anti-aliasing and outlines look.
    return {[=](V2 p) {
                // In unit-circle space k - 1 is the distance, and dividing by the gradient length
                // of k converts it to pixels. For rx=10, ry=5 and p = c + (20, 0): k=2, the
                // gradient length is 0.1 and the result is 10.
                const V2 q = {(p.x - c.x) / rx, (p.y - c.y) / ry};
                const float k = length(q);
                if (k < 1e-6f) return -std::min(rx, ry);
                const V2 g = {q.x / (k * rx), q.y / (k * ry)};
                return (k - 1.0f) / std::max(length(g), 1e-6f);
            },
            {c.x - rx, c.y - ry, c.x + rx, c.y + ry}};
}

Shape rounded_box(V2 c, float hx, float hy, float r, float angle) {
    // Half the diagonal, so the square bounds cover the box at any angle.
    const float reach = std::sqrt(hx * hx + hy * hy);
    return {[=](V2 p) {
                const V2 q = rotated(p - c, -angle);
                // Shrinking the half sizes by r and then subtracting r rounds the corners while
                // keeping the outer size. With r=0, hx=hy=10 and q=(13,14), dx=3 and dy=4 give 5.
                const float dx = std::abs(q.x) - hx + r, dy = std::abs(q.y) - hy + r;
                const float outside = length({std::max(dx, 0.0f), std::max(dy, 0.0f)});
                return outside + std::min(std::max(dx, dy), 0.0f) - r;
            },
            {c.x - reach, c.y - reach, c.x + reach, c.y + reach}};
}

Shape capsule(V2 a, V2 b, float ra, float rb) {
    const float m = std::max(ra, rb);
    return {[=](V2 p) {
                float t = 0;
                const float d = segment_distance(p, a, b, t);
                // The radius taken at the nearest point's fraction t tapers the capsule from ra to
                // rb.
                return d - (ra + (rb - ra) * t);
            },
            Box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)}.grown(m)};
}

Shape capsule(V2 a, V2 b, float r) { return capsule(a, b, r, r); }

Shape polygon(std::vector<V2> points, float r) {
    const Box bounds = bounds_of(points, r);
    return {[points = std::move(points), r](V2 p) {
                float d = std::numeric_limits<float>::max();
                bool inside = false;
                const std::size_t n = points.size();
                // j starts at the last vertex, so the closing edge from the last point back to the
                // first is included.
                for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
                    const V2 a = points[j], b = points[i];
                    float t = 0;
                    d = std::min(d, segment_distance(p, a, b, t));
                    // Even-odd ray test towards +x. The straddle check skips horizontal edges, so
                    // the division never meets a zero a.y - b.y. Only parity counts, so winding
                    // has no effect.
                    if ((b.y > p.y) != (a.y > p.y) && p.x < (a.x - b.x) * (p.y - b.y) / (a.y - b.y) + b.x)
                        inside = !inside;
                }
                return (inside ? -d : d) - r;
            },
            bounds};
}

Shape stroke(std::vector<V2> points, float r) {
    const Box bounds = bounds_of(points, r);
    return {[points = std::move(points), r](V2 p) {
                float d = std::numeric_limits<float>::max();
                // With one point the loop never runs and the distance stays at the float maximum.
                for (std::size_t i = 1; i < points.size(); ++i) {
                    float t = 0;
                    d = std::min(d, segment_distance(p, points[i - 1], points[i], t));
                }
                return d - r;
            },
            bounds};
}

Shape unite(const Shape& a, const Shape& b) {
    return {[a, b](V2 p) { return std::min(a(p), b(p)); }, united(a.bounds, b.bounds)};
}

Shape unite_smooth(const Shape& a, const Shape& b, float k) {
    return {[a, b, k](V2 p) {
                const float da = a(p), db = b(p);
                // h reaches 0 or 1 once the distances differ by k, which gives the plain minimum.
                // Equal distances dip by k/4: da=db=0 with k=60 gives -15.
                const float h = std::clamp(0.5f + 0.5f * (db - da) / k, 0.0f, 1.0f);
                return db + (da - db) * h - k * h * (1.0f - h);
            },
            united(a.bounds, b.bounds)};
}

Shape subtract(const Shape& a, const Shape& b) {
    // The result never reaches beyond a, so a's box is enough.
    return {[a, b](V2 p) { return std::max(a(p), -b(p)); }, a.bounds};
}

Shape intersect(const Shape& a, const Shape& b) {
    const Box box{std::max(a.bounds.x0, b.bounds.x0), std::max(a.bounds.y0, b.bounds.y0),
                  std::min(a.bounds.x1, b.bounds.x1), std::min(a.bounds.y1, b.bounds.y1)};
    return {[a, b](V2 p) { return std::max(a(p), b(p)); }, box};
}

Shape inflate(const Shape& a, float r) {
    // A shrunken shape still fits the old box.
    return {[a, r](V2 p) { return a(p) - r; }, a.bounds.grown(std::max(r, 0.0f))};
}

Shape mirrored_x(const Shape& a, float axis) {
    const Box b = a.bounds;
    // x becomes 2*axis - x, so the box's x ends swap: axis 100 with x 120..150 gives 50..80.
    return {[a, axis](V2 p) { return a({2.0f * axis - p.x, p.y}); }, {2.0f * axis - b.x1, b.y0, 2.0f * axis - b.x0, b.y1}};
}

float hash2(int x, int y, int seed) {
    // Unsigned arithmetic wraps on overflow, so negative coordinates and large seeds mix with
    // defined results.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // The low 24 bits fit a float exactly, so the largest value is (2^24 - 1)/2^24, below 1.
    return static_cast<float>(h & 0xFFFFFF) / 16777216.0f;
}

float value_noise(V2 p, int seed) {
    // Flooring first puts -0.3 in cell -1 with u = 0.7, where a plain cast would give cell 0.
    const float fx = std::floor(p.x), fy = std::floor(p.y);
    const int x = static_cast<int>(fx), y = static_cast<int>(fy);
    float u = p.x - fx, v = p.y - fy;
    // Smoothstep keeps the slope continuous across cell edges.
    u = u * u * (3.0f - 2.0f * u);
    v = v * v * (3.0f - 2.0f * v);
    const float a = hash2(x, y, seed), b = hash2(x + 1, y, seed);
    const float c = hash2(x, y + 1, seed), d = hash2(x + 1, y + 1, seed);
    return (a + (b - a) * u) + ((c + (d - c) * u) - (a + (b - a) * u)) * v;
}

float fbm(V2 p, int octaves, int seed) {
    float sum = 0.0f, amplitude = 0.5f, total = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        sum += value_noise(p, seed + i * 17) * amplitude;
        total += amplitude;
        p = rotated(p, 0.5f) * 2.03f;
        amplitude *= 0.5f;
    }
    // Dividing by the summed amplitudes keeps the result in [0, 1]; four octaves sum to 0.9375.
    return sum / total;
}

float tiled_noise(V2 p, int period, int seed) {
    const float fx = std::floor(p.x), fy = std::floor(p.y);
    auto wrap = [period](int v) { return ((v % period) + period) % period; };
    const int x = static_cast<int>(fx), y = static_cast<int>(fy);
    float u = p.x - fx, v = p.y - fy;
    u = u * u * (3.0f - 2.0f * u);
    v = v * v * (3.0f - 2.0f * v);
    // Wrapped corners make the last cell's far edge hash like cell 0, so tiles join without a
    // seam.
    const float a = hash2(wrap(x), wrap(y), seed), b = hash2(wrap(x + 1), wrap(y), seed);
    const float c = hash2(wrap(x), wrap(y + 1), seed), d = hash2(wrap(x + 1), wrap(y + 1), seed);
    return (a + (b - a) * u) + ((c + (d - c) * u) - (a + (b - a) * u)) * v;
}

float tiled_fbm(V2 p, int period, int octaves, int seed) {
    float sum = 0.0f, amplitude = 0.5f, total = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        sum += tiled_noise(p, period, seed + i * 31) * amplitude;
        total += amplitude;
        // The period doubles along with p, so each octave still repeats after the original period.
        // Rotating, as fbm does, would break that.
        p = p * 2.0f;
        period *= 2;
        amplitude *= 0.5f;
    }
    return sum / total;
}
