// Singular value decomposition: the factors must rebuild the matrix and be
// orthonormal, and known singular values must come out, for shapes from one
// element to tall matrices, rank-deficient and degenerate ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine/extras/svd.h"

namespace {

using corvane::safeHypot;
using corvane::svdDecompose;

struct Svd {
    int rows, cols;
    std::vector<double> a, u, w, v;
};

Svd decompose(int rows, int cols, const std::vector<double> &a) {
    Svd s{rows, cols, a, a, std::vector<double>(cols), std::vector<double>(cols * cols)};
    std::vector<double> scratch(cols);
    svdDecompose(s.u.data(), rows, cols, s.w.data(), s.v.data(), scratch.data());
    return s;
}

std::vector<double> randomMatrix(int rows, int cols, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> a(rows * cols);
    for (double &x : a) x = dist(gen);
    return a;
}

double maxAbs(const std::vector<double> &a) {
    double m = 0;
    for (double x : a) m = std::max(m, std::fabs(x));
    return m;
}

// |A - U W V^T|, |U^T U - I| and |V^T V - I| (largest element), all in long
// double.
void expectFactorisation(const Svd &s, double tol) {
    const int m = s.rows, n = s.cols;
    const double size = std::max(maxAbs(s.a), 1e-300);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) {
            long double r = 0;
            for (int k = 0; k < n; ++k) r += (long double)s.u[i * n + k] * s.w[k] * s.v[j * n + k];
            EXPECT_NEAR((double)r, s.a[i * n + j], tol * size) << "element " << i << "," << j;
        }
    for (int p = 0; p < n; ++p) {
        EXPECT_GE(s.w[p], 0.0);
        for (int q = 0; q < n; ++q) {
            long double uu = 0, vv = 0;
            for (int i = 0; i < m; ++i) uu += (long double)s.u[i * n + p] * s.u[i * n + q];
            for (int i = 0; i < n; ++i) vv += (long double)s.v[i * n + p] * s.v[i * n + q];
            // A zero singular value leaves its U column free (it may be 0).
            if (s.w[p] > 0 && s.w[q] > 0) {
                EXPECT_NEAR((double)uu, p == q ? 1.0 : 0.0, tol) << p << "," << q;
            }
            EXPECT_NEAR((double)vv, p == q ? 1.0 : 0.0, tol) << p << "," << q;
        }
    }
}

struct Shape {
    int rows, cols;
};

class SvdShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(SvdShapes, FactorsRebuildTheMatrix) {
    const Shape sh = GetParam();
    const Svd s = decompose(sh.rows, sh.cols, randomMatrix(sh.rows, sh.cols, 1000u + sh.rows * 31u + sh.cols));
    expectFactorisation(s, 1e-13);
}

INSTANTIATE_TEST_SUITE_P(Svd, SvdShapes,
                         ::testing::Values(Shape{1, 1}, Shape{5, 1}, Shape{2, 2}, Shape{4, 4}, Shape{7, 4},
                                           Shape{30, 6}, Shape{64, 12}, Shape{200, 9}));

// Columns of a 4 x 4 Hadamard matrix (norm 2 each) scaled by 3, 2 and 1e-8
// are orthogonal: the singular values are exactly 6, 4 and 2e-8.
TEST(Svd, KnownSingularValuesOfOrthogonalColumns) {
    const double h[4][3] = {{1, 1, 1}, {1, -1, 1}, {1, 1, -1}, {1, -1, -1}};
    const double scale[3] = {3, 2, 1e-8};
    std::vector<double> a(12);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) a[i * 3 + j] = h[i][j] * scale[j];
    Svd s = decompose(4, 3, a);
    expectFactorisation(s, 1e-14);
    std::vector<double> w = s.w;
    std::sort(w.begin(), w.end());
    EXPECT_NEAR(w[0], 2e-8, 1e-15);  // accurate to eps times the largest
    EXPECT_NEAR(w[1], 4.0, 1e-14);
    EXPECT_NEAR(w[2], 6.0, 1e-14);
}

// A 2 x 2 matrix against the closed form sqrt((S +- sqrt(S^2 - 4 D^2)) / 2),
// S the sum of squares, D the determinant.
TEST(Svd, TwoByTwoClosedForm) {
    const std::vector<double> a = {4, -3, 2, 7};
    const double S = 16 + 9 + 4 + 49, D = 4 * 7 - (-3) * 2;
    const double big = std::sqrt((S + std::sqrt(S * S - 4 * D * D)) / 2);
    const double small = std::sqrt((S - std::sqrt(S * S - 4 * D * D)) / 2);
    Svd s = decompose(2, 2, a);
    EXPECT_NEAR(std::max(s.w[0], s.w[1]), big, 1e-13 * big);
    EXPECT_NEAR(std::min(s.w[0], s.w[1]), small, 1e-13 * big);
}

TEST(Svd, RankDeficientMatrixHasAZeroSingularValue) {
    // Third column = first + second.
    std::vector<double> a = randomMatrix(9, 3, 7);
    for (int i = 0; i < 9; ++i) a[i * 3 + 2] = a[i * 3] + a[i * 3 + 1];
    Svd s = decompose(9, 3, a);
    expectFactorisation(s, 1e-13);
    const double wmax = *std::max_element(s.w.begin(), s.w.end());
    EXPECT_LT(*std::min_element(s.w.begin(), s.w.end()), 1e-14 * wmax);
}

TEST(Svd, DegenerateMatrices) {
    // Zero matrix: all singular values 0, V still orthogonal.
    Svd zero = decompose(5, 3, std::vector<double>(15, 0.0));
    for (double w : zero.w) EXPECT_EQ(w, 0.0);
    expectFactorisation(zero, 1e-15);

    // Tiny and huge entries do not underflow or overflow on the way.
    for (double mag : {1e-150, 1e150}) {
        std::vector<double> a = randomMatrix(6, 3, 11);
        for (double &x : a) x *= mag;
        Svd s = decompose(6, 3, a);
        for (double w : s.w) EXPECT_TRUE(std::isfinite(w));
        expectFactorisation(s, 1e-13);
    }

    // NaN or infinite entries end the decomposition (bounded sweeps, no step
    // outside the arrays) with non-finite values.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        std::vector<double> a = randomMatrix(6, 4, 3);
        a[9] = bad;
        Svd s = decompose(6, 4, a);
        EXPECT_TRUE(std::any_of(s.w.begin(), s.w.end(), [](double w) { return !std::isfinite(w); }));
    }
}

TEST(Svd, SafeHypot) {
    EXPECT_EQ(safeHypot(3, 4), 5);
    EXPECT_EQ(safeHypot(-4, 3), 5);
    EXPECT_EQ(safeHypot(0, 0), 0);
    EXPECT_EQ(safeHypot(0, -2.5), 2.5);
    EXPECT_DOUBLE_EQ(safeHypot(1e300, 1e300), std::sqrt(2.0) * 1e300);
    EXPECT_DOUBLE_EQ(safeHypot(3e-300, 4e-300), 5e-300);
}

}  // namespace
