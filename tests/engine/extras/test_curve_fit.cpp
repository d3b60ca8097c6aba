// Polynomial curve fit through the exports: exact polynomials recovered in
// (x - centre), noisy data against a least-squares solution of the normal
// equations in long double, the minimum-norm answer of rank-deficient
// designs, the lifetime of the fit state and the inputs that are ignored.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>
#include <vector>

#include "alloc_count.h"
#include "engine/corvane.h"
#include "engine/extras/curve_fit.h"

namespace {

using corvane::currentCurveFit;

struct Fit {
    double centre = 0;
    std::vector<double> c;
};

Fit readFit(int order) {
    Fit f;
    f.c.assign(order + 1, -777.0);
    coefficientsOfCurveFit(&f.centre, f.c.data());
    return f;
}

void fit(const std::vector<double> &x, const std::vector<double> &y, int order) {
    performCurveFit(static_cast<int>(x.size()), x.data(), y.data(), order);
}

// Ascending coefficients of p(x) re-expressed in (x - c):
// d_k = sum_{j >= k} C(j, k) p_j c^(j - k).
std::vector<long double> shifted(const std::vector<double> &p, long double c) {
    const size_t n = p.size();
    std::vector<long double> d(n, 0.0L);
    for (size_t j = 0; j < n; ++j) {
        long double binom = 1.0L, power = 1.0L;  // C(j, k) c^(j - k), from k = j down
        for (size_t k = j + 1; k-- > 0;) {
            d[k] += binom * power * p[j];
            binom = binom * k / (j - k + 1);
            power *= c;
        }
    }
    return d;
}

// Coefficients compared as the terms they contribute over the data, c_k h^k
// with h the half-range, relative to the largest term.
void expectCoefficients(const std::vector<double> &got, const std::vector<long double> &want, double halfRange,
                        double tol) {
    ASSERT_EQ(got.size(), want.size());
    long double size = 0, h = 1;
    for (long double w : want) {
        size = std::max(size, std::fabs(w) * h);
        h *= halfRange;
    }
    h = 1;
    for (size_t k = 0; k < got.size(); ++k, h *= halfRange)
        EXPECT_NEAR(static_cast<double>(got[k] * h), static_cast<double>(want[k] * h), tol * static_cast<double>(size))
            << "coefficient " << k;
}

class CurveFitTest : public ::testing::Test {
  protected:
    void SetUp() override { purgeCurveFitResources(); }
    void TearDown() override { purgeCurveFitResources(); }
};

TEST_F(CurveFitTest, StraightLineThroughThreePoints) {
    fit({0, 1, 2}, {1, 3, 5}, 1);
    const Fit f = readFit(1);
    EXPECT_DOUBLE_EQ(f.centre, 1.0);
    EXPECT_NEAR(f.c[0], 3.0, 1e-14);
    EXPECT_NEAR(f.c[1], 2.0, 1e-14);
    EXPECT_NEAR(responseOfCurveFit(4.0), 9.0, 1e-13);
}

TEST_F(CurveFitTest, ParabolaInShiftedVariable) {
    std::vector<double> x, y;
    for (int i = 0; i <= 10; ++i) {
        x.push_back(i);
        y.push_back(i * i);
    }
    fit(x, y, 2);
    const Fit f = readFit(2);
    EXPECT_DOUBLE_EQ(f.centre, 5.0);
    // x^2 = (x - 5)^2 + 10 (x - 5) + 25
    EXPECT_NEAR(f.c[0], 25.0, 1e-12);
    EXPECT_NEAR(f.c[1], 10.0, 1e-12);
    EXPECT_NEAR(f.c[2], 1.0, 1e-13);
    for (double at : {-3.0, 0.5, 7.25, 17.0}) EXPECT_NEAR(responseOfCurveFit(at), at * at, 1e-11 * (1 + at * at));
}

// Exact polynomials sampled on grids of every placement and size come back
// as their own Taylor expansion about the centre of the data.
struct PolyCase {
    const char *name;
    double start, step;
    int count;
    std::vector<double> p;  // ascending coefficients in x
};

class CurveFitExact : public CurveFitTest, public ::testing::WithParamInterface<PolyCase> {};

TEST_P(CurveFitExact, RecoversThePolynomial) {
    const PolyCase &pc = GetParam();
    const int order = static_cast<int>(pc.p.size()) - 1;
    std::vector<double> x, y;
    for (int i = 0; i < pc.count; ++i) {
        const long double xi = pc.start + i * static_cast<long double>(pc.step);
        long double yi = 0;
        for (size_t j = pc.p.size(); j-- > 0;) yi = yi * xi + pc.p[j];
        x.push_back(static_cast<double>(xi));
        y.push_back(static_cast<double>(yi));
    }
    fit(x, y, order);
    const Fit f = readFit(order);
    const double lo = *std::min_element(x.begin(), x.end()), hi = *std::max_element(x.begin(), x.end());
    EXPECT_DOUBLE_EQ(f.centre, lo / 2 + hi / 2);
    expectCoefficients(f.c, shifted(pc.p, f.centre), (hi - lo) / 2, 1e-10);
}

INSTANTIATE_TEST_SUITE_P(
    CurveFit, CurveFitExact,
    ::testing::Values(PolyCase{"Constant", -2, 0.5, 9, {4.5}},
                      PolyCase{"CubicAroundZero", -1, 0.1, 21, {1, -2, 0.5, 3}},
                      PolyCase{"QuarticFarFromZero", 100, 0.25, 40, {-3, 0.2, 0.01, -0.002, 1e-4}},
                      PolyCase{"NegativeRange", -50, 1.5, 30, {7, 0.3, -0.02}},
                      PolyCase{"NarrowRange", 3, 1e-4, 12, {1, 2, 3}},
                      // Beyond +-1e11: the extremes come from the data itself.
                      PolyCase{"BeyondTenToTheEleven", 2e11, 1e9, 101, {5, -3e-10}},
                      PolyCase{"HighOrderMinimalPoints", 0, 1, 8, {1, -1, 0.5, 0.1, -0.05, 0.01, 0.002, -1e-4}}),
    [](const ::testing::TestParamInfo<PolyCase> &i) { return std::string(i.param.name); });

// Least squares of the scaled problem by the normal equations, solved by
// Gaussian elimination with partial pivoting in long double; returns the
// coefficients in (x - centre).
std::vector<long double> normalEquations(const std::vector<double> &x, const std::vector<double> &y, int order) {
    const int n = order + 1;
    const long double lo = *std::min_element(x.begin(), x.end()), hi = *std::max_element(x.begin(), x.end());
    const long double c = (lo + hi) / 2, h = (hi - lo) / 2;
    std::vector<std::vector<long double>> m(n, std::vector<long double>(n + 1, 0.0L));
    for (size_t i = 0; i < x.size(); ++i) {
        const long double t = (x[i] - c) / h;
        std::vector<long double> pw(n, 1.0L);
        for (int j = 1; j < n; ++j) pw[j] = pw[j - 1] * t;
        for (int r = 0; r < n; ++r) {
            for (int k = 0; k < n; ++k) m[r][k] += pw[r] * pw[k];
            m[r][n] += pw[r] * y[i];
        }
    }
    for (int col = 0; col < n; ++col) {
        int piv = col;
        for (int r = col + 1; r < n; ++r)
            if (std::fabs(m[r][col]) > std::fabs(m[piv][col])) piv = r;
        std::swap(m[col], m[piv]);
        for (int r = col + 1; r < n; ++r) {
            const long double f = m[r][col] / m[col][col];
            for (int k = col; k <= n; ++k) m[r][k] -= f * m[col][k];
        }
    }
    std::vector<long double> a(n);
    for (int r = n - 1; r >= 0; --r) {
        long double s = m[r][n];
        for (int k = r + 1; k < n; ++k) s -= m[r][k] * a[k];
        a[r] = s / m[r][r];
    }
    long double hp = 1;
    for (int j = 0; j < n; ++j, hp *= h) a[j] /= hp;
    return a;
}

TEST_F(CurveFitTest, NoisyDataMatchesNormalEquations) {
    std::mt19937 gen(20261231);
    std::uniform_real_distribution<double> ux(-3.0, 7.0), noise(-0.5, 0.5);
    for (int order = 0; order <= 5; ++order) {
        SCOPED_TRACE(order);
        std::vector<double> x(60), y(60);
        for (int i = 0; i < 60; ++i) {
            x[i] = ux(gen);
            y[i] = std::cos(x[i]) * 4 + x[i] + noise(gen);
        }
        fit(x, y, order);
        const Fit f = readFit(order);
        const double lo = *std::min_element(x.begin(), x.end()), hi = *std::max_element(x.begin(), x.end());
        expectCoefficients(f.c, normalEquations(x, y, order), (hi - lo) / 2, 1e-9);
    }
}

// Points at only two distinct x leave a cubic underdetermined.  In the scaled
// variable t = +-1 the rows are [1, -1, 1, -1] and [1, 1, 1, 1]: least squares
// fixes a0 + a2 = p (mean of the two means) and a1 + a3 = q (half their
// difference); the minimum-norm solution splits each equally.
TEST_F(CurveFitTest, RankDeficientDesignGivesMinimumNorm) {
    const std::vector<double> x = {2, 6, 2, 6, 6};
    const std::vector<double> y = {1, 10, 3, 11, 12};
    fit(x, y, 3);
    const Fit f = readFit(3);
    const double ya = 2.0, yb = 11.0, p = (ya + yb) / 2, q = (yb - ya) / 2, g = 0.5;
    EXPECT_DOUBLE_EQ(f.centre, 4.0);
    const double want[4] = {p / 2, q / 2 * g, p / 2 * g * g, q / 2 * g * g * g};
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(f.c[j], want[j], 1e-12) << j;
    EXPECT_NEAR(responseOfCurveFit(2.0), ya, 1e-12);
    EXPECT_NEAR(responseOfCurveFit(6.0), yb, 1e-12);
}

// Equal x, or a range beyond the largest double, give scale 1: the minimum-
// norm answer is the mean of y, not non-finite coefficients.
TEST_F(CurveFitTest, UnscalableAbscissaeGiveTheMean) {
    fit({3, 3, 3}, {1, 2, 6}, 2);
    Fit f = readFit(2);
    EXPECT_EQ(f.centre, 3.0);
    EXPECT_NEAR(f.c[0], 3.0, 1e-14);
    EXPECT_EQ(f.c[1], 0.0);
    EXPECT_EQ(f.c[2], 0.0);
    EXPECT_NEAR(responseOfCurveFit(-40.0), 3.0, 1e-14);

    fit({-1e308, 1e308, 0}, {1, 2, 3}, 0);
    f = readFit(0);
    EXPECT_EQ(f.centre, 0.0);
    EXPECT_NEAR(f.c[0], 2.0, 1e-15);

    // Both extremes near the top of the range: the centre does not overflow.
    fit({1.5e308, 1.7e308}, {1, 3}, 1);
    f = readFit(1);
    EXPECT_DOUBLE_EQ(f.centre, 1.6e308);
    EXPECT_NEAR(f.c[0], 2.0, 1e-14);
}

TEST_F(CurveFitTest, StateIsReplacedByTheNewMaxima) {
    std::vector<double> x(200), y(200);
    for (int i = 0; i < 200; ++i) {
        x[i] = i;
        y[i] = 0.5 * i - 3;
    }
    performCurveFit(100, x.data(), y.data(), 5);
    ASSERT_NE(currentCurveFit(), nullptr);
    EXPECT_EQ(currentCurveFit()->maxPoints(), 100);
    EXPECT_EQ(currentCurveFit()->maxOrder(), 5);

    performCurveFit(200, x.data(), y.data(), 3);
    EXPECT_EQ(currentCurveFit()->maxPoints(), 200);
    EXPECT_EQ(currentCurveFit()->maxOrder(), 3);
    EXPECT_NEAR(responseOfCurveFit(250.0), 122.0, 1e-9);

    performCurveFit(100, x.data(), y.data(), 5);
    EXPECT_EQ(currentCurveFit()->maxPoints(), 100);
    EXPECT_EQ(currentCurveFit()->maxOrder(), 5);

    // Smaller requests reuse the state.
    const corvane::CurveFit *kept = currentCurveFit();
    performCurveFit(40, x.data(), y.data(), 1);
    EXPECT_EQ(currentCurveFit(), kept);
    EXPECT_EQ(currentCurveFit()->order(), 1);
    EXPECT_NEAR(responseOfCurveFit(-10.0), -8.0, 1e-11);
}

TEST_F(CurveFitTest, RepeatedFitsAllocateNothing) {
    std::vector<double> x(64), y(64);
    for (int i = 0; i < 64; ++i) {
        x[i] = i * 0.1;
        y[i] = std::sin(x[i]);
    }
    performCurveFit(64, x.data(), y.data(), 6);
    const long before = alloc_count::news();
    performCurveFit(64, x.data(), y.data(), 6);
    performCurveFit(30, x.data(), y.data(), 2);
    double centre, c[7];
    coefficientsOfCurveFit(&centre, c);
    (void)responseOfCurveFit(1.0);
    EXPECT_EQ(alloc_count::news() - before, 0);
}

TEST_F(CurveFitTest, NothingBeforeTheFirstFitOrAfterAPurge) {
    double centre = -5, c[3] = {-5, -5, -5};
    for (int round = 0; round < 2; ++round) {
        coefficientsOfCurveFit(&centre, c);
        EXPECT_EQ(centre, -5);
        EXPECT_EQ(c[0], -5);
        EXPECT_EQ(responseOfCurveFit(2.0), 0.0);
        EXPECT_EQ(currentCurveFit(), nullptr);
        fit({0, 1}, {0, 1}, 1);
        purgeCurveFitResources();
    }
    purgeCurveFitResources();  // a second purge is harmless
}

// Requests that describe no fit keep the previous result whole.
TEST_F(CurveFitTest, IgnoredRequestsKeepTheResult) {
    const std::vector<double> x = {0, 1, 2, 3}, y = {1, 3, 5, 7};
    struct Bad {
        int count;
        const double *x, *y;
        int order;
    };
    const Bad bad[] = {{0, x.data(), y.data(), 1}, {-4, x.data(), y.data(), 1}, {4, x.data(), y.data(), -1},
                       {4, nullptr, y.data(), 1},  {4, x.data(), nullptr, 1},   {INT_MIN, nullptr, nullptr, -7}};
    for (const Bad &b : bad) {
        fit(x, y, 1);
        performCurveFit(b.count, b.x, b.y, b.order);
        const Fit f = readFit(1);
        EXPECT_EQ(f.centre, 1.5);
        EXPECT_NEAR(f.c[0], 4.0, 1e-14);
        EXPECT_NEAR(f.c[1], 2.0, 1e-14);
        EXPECT_EQ(currentCurveFit()->order(), 1);
    }
}

TEST_F(CurveFitTest, TooFewPointsGiveZeroPolynomialOfTheRequestedOrder) {
    fit({0, 1, 2, 3}, {5, 6, 7, 8}, 3);  // leaves a solution in the work space
    fit({10, 20}, {1, 2}, 3);
    double centre = -1, c[5] = {-1, -1, -1, -1, -1};
    coefficientsOfCurveFit(&centre, c);
    EXPECT_EQ(centre, 0.0);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(c[j], 0.0) << j;
    EXPECT_EQ(c[4], -1);  // only order + 1 values are written
    EXPECT_EQ(responseOfCurveFit(15.0), 0.0);
    EXPECT_EQ(currentCurveFit()->order(), 3);
}

TEST_F(CurveFitTest, UnallocatableWorkSpaceLeavesNoFit) {
    fit({0, 1, 2}, {1, 3, 5}, 1);
    const std::vector<double> x = {0, 1, 2}, y = {1, 3, 5};
    performCurveFit(3, x.data(), y.data(), INT_MAX);  // (2^31)^2 doubles
    EXPECT_EQ(currentCurveFit(), nullptr);
    EXPECT_EQ(responseOfCurveFit(4.0), 0.0);
    // The next ordinary request starts afresh.
    fit(x, y, 1);
    EXPECT_NEAR(responseOfCurveFit(4.0), 9.0, 1e-13);
}

TEST_F(CurveFitTest, NullOutputsAreSkipped) {
    fit({0, 1, 2}, {1, 3, 5}, 1);
    double centre = 0, c[2] = {0, 0};
    coefficientsOfCurveFit(nullptr, c);
    EXPECT_NEAR(c[1], 2.0, 1e-14);
    coefficientsOfCurveFit(&centre, nullptr);
    EXPECT_EQ(centre, 1.0);
}

}  // namespace
