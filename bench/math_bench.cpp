// The matrix operations every layer draw and camera uses.
#include <benchmark/benchmark.h>

#include <random>

#include "math/matrix.h"

namespace {

Matrix4 random_matrix(std::mt19937& random) {
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    Matrix4 m;
    for (float& e : m.elements) e = value(random);
    // Indices 0, 5, 10 and 15 are the diagonal; adding 4 to values in -1 to 1 makes the diagonal
    // outweigh each row's other entries, keeping the matrix far from singular so inverse() has a
    // real answer.
    for (int i = 0; i < 4; ++i) m.elements[i * 5] += 4.0f;
    return m;
}

void BM_MatrixProduct(benchmark::State& state) {
    std::mt19937 random(1);
    Matrix4 a = random_matrix(random), b = random_matrix(random);
    for (auto _ : state) {
        // Hiding the inputs keeps the compiler from folding the product into a constant outside
        // the loop.
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(a * b);
    }
}
BENCHMARK(BM_MatrixProduct);

void BM_Inverse(benchmark::State& state) {
    std::mt19937 random(2);
    Matrix4 m = random_matrix(random);
    for (auto _ : state) {
        benchmark::DoNotOptimize(m);
        benchmark::DoNotOptimize(inverse(m));
    }
}
BENCHMARK(BM_Inverse);

}  // namespace
