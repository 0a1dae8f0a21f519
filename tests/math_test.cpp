/*
 * Tests the Vector and Matrix4 types and the free inverse function. Matrix4 keeps its 16 floats
 * column-major in elements, while at(row, column) counts from one, and a default Matrix4 is the
 * identity. Products apply the right factor first. inverse is checked on known answers, on random
 * matrices in both orders, and on singular input, where it logs a message and returns non-finite
 * elements.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "base/log.h"
#include "math/matrix.h"
#include "support/log_capture.h"

namespace {

// Compares all 16 elements and prints the index of any that fail; a tolerance of 0 demands exact
// equality.
void expect_near(const Matrix4& actual, const Matrix4& expected, float tolerance) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual.elements[i], expected.elements[i], tolerance) << "element " << i;
}

void expect_vector(Vector<4, float> v, float x, float y, float z, float w, float tolerance = 1e-6f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
    EXPECT_NEAR(v.w, w, tolerance);
}

// Takes row-major literal rows so the test tables read as written; at counts from one, hence the
// +1 on both indices.
Matrix4 from_rows(const float rows[4][4]) {
    Matrix4 m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.at(r + 1, c + 1) = rows[r][c];
    return m;
}

}  // namespace

TEST(Vector, DefaultsAreZeroAndWideningAppendsZero) {
    const Vector<4, float> zero;
    expect_vector(zero, 0, 0, 0, 0);
    const Vector<3, float> widened(Vector<2, float>{3.0f, -4.0f});
    EXPECT_EQ(widened.x, 3.0f);
    EXPECT_EQ(widened.y, -4.0f);
    EXPECT_EQ(widened.z, 0.0f);
    const Vector<4, float> with_w(widened, 7.0f);
    expect_vector(with_w, 3, -4, 0, 7);
}

TEST(Matrix, StorageIsColumnMajorAndAtCountsFromOne) {
    Matrix4 m;
    for (int i = 0; i < 16; ++i) m.elements[i] = static_cast<float>(i);
    EXPECT_EQ(m.at(1, 1), 0.0f);
    EXPECT_EQ(m.at(2, 1), 1.0f);  // row 1, column 0
    EXPECT_EQ(m.at(1, 2), 4.0f);  // row 0, column 1
    EXPECT_EQ(m.at(4, 4), 15.0f);
    expect_near(Matrix4(), Matrix4::identity(), 0.0f);
    // i % 5 == 0 picks indices 0, 5, 10 and 15, which are the diagonal in column-major storage.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Matrix4().elements[i], (i % 5 == 0) ? 1.0f : 0.0f);
}

TEST(Matrix, BuildersPlaceTheirValues) {
    const Matrix4 t = Matrix4::translation({1, 2, 3, -1});
    EXPECT_EQ(t.elements[12], 1.0f);
    EXPECT_EQ(t.elements[13], 2.0f);
    EXPECT_EQ(t.elements[14], 3.0f);
    EXPECT_EQ(t.elements[15], -1.0f);  // w is copied, not forced to 1
    const Matrix4 d = Matrix4::diagonal({2, 3, 4, 5});
    EXPECT_EQ(d.elements[0], 2.0f);
    EXPECT_EQ(d.elements[5], 3.0f);
    EXPECT_EQ(d.elements[10], 4.0f);
    EXPECT_EQ(d.elements[15], 5.0f);
    // A quarter turn about z takes x to y and y to minus x, which pins down the sign of the
    // rotation.
    expect_vector(Matrix4::rotation_z(std::numbers::pi_v<float> / 2) * Vector<4, float>{1, 0, 0, 1}, 0, 1, 0, 1);
    expect_vector(Matrix4::rotation_z(std::numbers::pi_v<float> / 2) * Vector<4, float>{0, 1, 0, 1}, -1, 0, 0, 1);
}

TEST(Matrix, ProductAppliesTheRightFactorFirst) {
    const Matrix4 translate = Matrix4::translation({10, 20, 30, 1});
    const Matrix4 scale = Matrix4::diagonal({2, 3, 4, 1});
    // translate * scale scales first: (1,1,1) becomes (2,3,4), then moves by (10,20,30) to
    // (12,23,34). The other order moves to (11,21,31), then scales to (22,63,124).
    expect_vector((translate * scale) * Vector<4, float>{1, 1, 1, 1}, 12, 23, 34, 1);
    expect_vector((scale * translate) * Vector<4, float>{1, 1, 1, 1}, 22, 63, 124, 1);

    // A non-symmetric pair whose product is known element by element.
    const float a_rows[4][4] = {{1, 2, 0, 0}, {0, 1, 3, 0}, {4, 0, 1, 0}, {0, 0, 0, 1}};
    const float b_rows[4][4] = {{1, 0, 0, 5}, {0, 2, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 1}};
    const float ab_rows[4][4] = {{1, 4, 0, 5}, {0, 2, 3, 0}, {4, 0, 1, 20}, {1, 0, 0, 1}};
    // For example, row 0 of A, (1,2,0,0), times B's columns (1,0,0,1), (0,2,0,0), (0,0,1,0) and
    // (5,0,0,1) gives (1,4,0,5).
    expect_near(from_rows(a_rows) * from_rows(b_rows), from_rows(ab_rows), 0.0f);
}

TEST(Matrix, ScalarAndVectorProducts) {
    // The scalar multiplies every element, w included, so the translation's bottom-right 1 becomes
    // 2.
    const Matrix4 m = Matrix4::translation({1, 2, 3, 1}) * 2.0f;
    EXPECT_EQ(m.elements[0], 2.0f);
    EXPECT_EQ(m.elements[12], 2.0f);
    EXPECT_EQ(m.elements[15], 2.0f);
    expect_vector(Matrix4::translation({5, 6, 7, 1}) * Vector<4, float>{0, 0, 0, 1}, 5, 6, 7, 1);
}

TEST(Inverse, KnownInversesAndRoundTrips) {
    expect_near(inverse(Matrix4::identity()), Matrix4::identity(), 0.0f);
    expect_near(inverse(Matrix4::translation({3, -4, 5, 1})), Matrix4::translation({-3, 4, -5, 1}), 1e-6f);

    // A matrix with integer inverse: catches a sign or transpose slip in the adjugate.
    const float m_rows[4][4] = {{2, 0, 0, 1}, {0, 1, 0, 0}, {1, 0, 1, 0}, {0, 0, 0, 1}};
    const float inverse_rows[4][4] = {{0.5f, 0, 0, -0.5f}, {0, 1, 0, 0}, {-0.5f, 0, 1, 0.5f}, {0, 0, 0, 1}};
    expect_near(inverse(from_rows(m_rows)), from_rows(inverse_rows), 1e-6f);

    std::mt19937 random(1234);
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    for (int trial = 0; trial < 200; ++trial) {
        Matrix4 m;
        for (float& e : m.elements) e = value(random);
        // i * 5 is the diagonal index in 16-element storage, so 5 is added at 0, 5, 10 and 15.
        for (int i = 0; i < 4; ++i) m.elements[i * 5] += 5.0f;  // diagonally dominant: well conditioned
        expect_near(m * inverse(m), Matrix4::identity(), 2e-5f);
        expect_near(inverse(m) * m, Matrix4::identity(), 2e-5f);
    }
}

TEST(Inverse, SingularMatrixPrintsWithoutLineBreakAndGivesNonFinite) {
    LogCapture log;
    Matrix4 zero;
    for (float& e : zero.elements) e = 0.0f;
    const Matrix4 result = inverse(zero);
    log_line("next");
    // The message has no line break, so the next logged line continues on the same line.
    EXPECT_EQ(log.text(), "inverting a singular matrix!next\n");
    for (float e : result.elements) EXPECT_FALSE(std::isfinite(e));

    log.clear();
    const float rank3_rows[4][4] = {{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 1, 0, 1}, {1, 0, 0, 1}};
    // Row two is twice row one, so the determinant is 0 even though no row is zero.
    inverse(from_rows(rank3_rows));
    EXPECT_EQ(log.text(), "inverting a singular matrix!");

    log.clear();
    inverse(Matrix4::diagonal({1, 2, 3, 4}));
    // The determinant here is 1*2*3*4 = 24, so nothing is logged.
    EXPECT_EQ(log.text(), "");
}
