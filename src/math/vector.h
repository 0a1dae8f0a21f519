// Fixed-size vectors: N packed components x, y, z, w and nothing else, so an
// array of them is exactly what GL reads as a tightly packed attribute or a
// std430 array. A default-constructed vector is all zeros.
#pragma once

template <int N, typename T>
struct Vector;

template <typename T>
struct Vector<2, T> {
    T x{}, y{};
};

template <typename T>
struct Vector<3, T> {
    T x{}, y{}, z{};
    Vector() = default;
    constexpr Vector(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}
    // Widens (x, y) to (x, y, 0).
    constexpr explicit Vector(Vector<2, T> v) : x(v.x), y(v.y), z(T{}) {}
};

template <typename T>
struct Vector<4, T> {
    T x{}, y{}, z{}, w{};
    Vector() = default;
    constexpr Vector(T x_, T y_, T z_, T w_) : x(x_), y(y_), z(z_), w(w_) {}
    // (x, y, z) with a w appended.
    constexpr Vector(Vector<3, T> v, T w_) : x(v.x), y(v.y), z(v.z), w(w_) {}
};

static_assert(sizeof(Vector<2, float>) == 8);
static_assert(sizeof(Vector<3, float>) == 12);
static_assert(sizeof(Vector<4, float>) == 16);
static_assert(sizeof(Vector<4, int>) == 16);
