// The 4x4 float operations: builders, products and the adjugate inverse.
#include "math/matrix.h"

#include <cmath>

#include "base/log.h"

namespace {

// Element (r, c), counted from 0.
inline float element(const Matrix4& m, int r, int c) { return m.elements[c * 4 + r]; }

// Determinant of the 3x3 submatrix of m on rows r0..r2 and columns c0..c2,
// expanded along its first row.
float minor3(const Matrix4& m, const int rows[3], const int cols[3]) {
    // Maps positions 0..2 of the submatrix to the chosen rows and columns of m, so one formula
    // serves every minor.
    auto e = [&](int i, int j) { return element(m, rows[i], cols[j]); };
    return e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) -
           e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0)) +
           e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
}

// The three indices 0..3 other than skip, in order.
void others(int skip, int out[3]) {
    // n counts the slots filled; skip 1 gives {0, 2, 3}.
    for (int i = 0, n = 0; i < 4; ++i)
        if (i != skip) out[n++] = i;
}

}  // namespace

template <>
Matrix4 Matrix4::diagonal(Vector<4, float> v) {
    // The default matrix is already the identity, so the off-diagonal zeros come free; indices 0,
    // 5, 10 and 15 are c*4 + r with r equal to c.
    Matrix4 m;
    m.elements[0] = v.x;
    m.elements[5] = v.y;
    m.elements[10] = v.z;
    m.elements[15] = v.w;
    return m;
}

template <>
Matrix4 Matrix4::translation(Vector<4, float> v) {
    // Indices 12 to 15 are column 3, rows 0 to 3, in the column-major layout.
    Matrix4 m;
    m.elements[12] = v.x;
    m.elements[13] = v.y;
    m.elements[14] = v.z;
    m.elements[15] = v.w;
    return m;
}

template <>
Matrix4 Matrix4::rotation_z(float a) {
    const float c = static_cast<float>(std::cos(static_cast<double>(a)));
    const float s = static_cast<float>(std::sin(static_cast<double>(a)));
    Matrix4 m;
    // Column 0 becomes (c, s) and column 1 becomes (-s, c), so the x axis (1, 0) turns to (c, s).
    m.elements[0] = c;
    m.elements[1] = s;
    m.elements[4] = -s;
    m.elements[5] = c;
    return m;
}

Matrix4 operator*(const Matrix4& a, const Matrix4& b) {
    Matrix4 result;
    // Cleared first because a default matrix is the identity, not zero.
    for (float& e : result.elements) e = 0.0f;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) result.elements[c * 4 + r] += element(b, k, c) * element(a, r, k);
    return result;
}

Matrix4 operator*(const Matrix4& m, float s) {
    Matrix4 result;
    for (int i = 0; i < 16; ++i) result.elements[i] = m.elements[i] * s;
    return result;
}

Vector<4, float> operator*(const Matrix4& m, Vector<4, float> v) {
    const float in[4] = {v.x, v.y, v.z, v.w};
    float out[4] = {0, 0, 0, 0};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) out[r] += element(m, r, k) * in[k];
    return {out[0], out[1], out[2], out[3]};
}

Matrix4 inverse(const Matrix4& m) {
    const int rows123[3] = {1, 2, 3};
    float det = 0.0f;
    // The determinant comes from cofactor expansion along row 0: each minor uses rows 1 to 3 with
    // column j left out, and the signs alternate +, -, +, -.
    for (int j = 0; j < 4; ++j) {
        int cols[3];
        others(j, cols);
        const float term = element(m, 0, j) * minor3(m, rows123, cols);
        det += (j % 2 == 0) ? term : -term;
    }
    if (det == 0.0f) log_text("inverting a singular matrix!");

    Matrix4 adjugate;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            int rows[3], cols[3];
            // The adjugate is the transposed cofactor matrix, so entry (r, c) takes the minor of m
            // without row c and column r. For r = 0 and c = 1 that drops row 1 and column 0, and
            // the sign is minus.
            others(c, rows);
            others(r, cols);
            const float cofactor = minor3(m, rows, cols);
            adjugate.elements[c * 4 + r] = ((r + c) % 2 == 0) ? cofactor : -cofactor;
        }
    }
    return adjugate * (1.0f / det);
}
