// Square column-major matrices acting on column vectors: element (row r,
// column c) lives at index c*N + r, which is GL's own order (upload with
// transpose false). In A*B the right-hand factor acts first. A
// default-constructed matrix is the identity; only Matrix<4, float> has
// operations, the smaller ones exist as uniform values.
#pragma once

#include "math/vector.h"

template <int N, typename T>
struct Matrix {
    T elements[N * N];

    constexpr Matrix() : elements{} {
        for (int i = 0; i < N; ++i) elements[i * N + i] = T(1);
    }

    // Element at (row, column), both counted from 1; no range check.
    constexpr T& at(int row, int column) { return elements[(column - 1) * N + (row - 1)]; }
    constexpr T at(int row, int column) const { return elements[(column - 1) * N + (row - 1)]; }

    static Matrix identity() { return Matrix(); }
    // v on the diagonal, zero elsewhere: a scale matrix when v.w is 1.
    static Matrix diagonal(Vector<4, float> v);
    // Identity with column 3 replaced by v; v.w is kept as it is.
    static Matrix translation(Vector<4, float> v);
    // Counter-clockwise turn by a radians about z; sine and cosine in double.
    static Matrix rotation_z(float a);
};

using Matrix4 = Matrix<4, float>;

template <>
Matrix4 Matrix4::diagonal(Vector<4, float> v);
template <>
Matrix4 Matrix4::translation(Vector<4, float> v);
template <>
Matrix4 Matrix4::rotation_z(float a);

// Matrix product; element (r, c) accumulates B(k, c) * A(r, k) over k = 0..3.
Matrix4 operator*(const Matrix4& a, const Matrix4& b);
// Every element multiplied by s.
Matrix4 operator*(const Matrix4& m, float s);
// Column vector transformed by m.
Vector<4, float> operator*(const Matrix4& m, Vector<4, float> v);

// Adjugate over determinant, no pivoting. A determinant of exactly 0 prints
// "inverting a singular matrix!" (no line break) and yields non-finite values.
Matrix4 inverse(const Matrix4& m);

static_assert(sizeof(Matrix4) == 64);
