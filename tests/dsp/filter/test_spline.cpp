// Cubic-spline second derivatives against a dense solve of the textbook
// conditions (written here independently), and exactness on cubics.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "support/vec_util.h"

namespace {

using Vec = std::vector<double>;

// Gaussian elimination with partial pivoting.
Vec solve(std::vector<Vec> a, Vec b) {
    // Both arguments are taken by value, so the row swaps and the elimination below work on copies
    // and the caller's system is left alone.
    const size_t n = b.size();
    for (size_t c = 0; c < n; ++c) {
        // The row with the largest entry in column c becomes the pivot row, which keeps the
        // divisor a[c][c] away from zero as long as the system is nonsingular.
        size_t p = c;
        for (size_t r = c + 1; r < n; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
        std::swap(a[c], a[p]);
        std::swap(b[c], b[p]);
        for (size_t r = c + 1; r < n; ++r) {
            const double q = a[r][c] / a[c][c];
            for (size_t k = c; k < n; ++k) a[r][k] -= q * a[c][k];
            b[r] -= q * b[c];
        }
    }
    Vec x(n);
    // The index is unsigned, so the test reads r before decrementing it: the body sees n - 1 down
    // to 0 and the loop ends without wrapping.
    for (size_t r = n; r-- > 0;) {
        double s = b[r];
        for (size_t k = r + 1; k < n; ++k) s -= a[r][k] * x[k];
        x[r] = s / a[r][r];
    }
    return x;
}

// Second derivatives from the full system: interior continuity of the first
// derivative, and per end natural (3), given second derivative (2), given
// first derivative (1) or a continuous third derivative (0, not-a-knot).
Vec reference_m(const Vec &x, const Vec &y, int st, double sv, int et, double ev) {
    const size_t n = x.size();
    std::vector<Vec> a(n, Vec(n, 0.0));
    Vec b(n, 0.0);
    // h(i) is the interval to the left of point i, so i must be at least 1.
    auto h = [&](size_t i) { return x[i] - x[i - 1]; };
    // For x = 0, 1, 2 and y = 0, 1, 8 the middle row is 1, 4, 1 with right side 6 * (7 - 1) = 36,
    // and the cube's second derivatives 0, 6, 12 satisfy it: 24 + 12 = 36.
    for (size_t i = 1; i + 1 < n; ++i) {
        a[i][i - 1] = h(i);
        a[i][i] = 2 * (h(i) + h(i + 1));
        a[i][i + 1] = h(i + 1);
        b[i] = 6 * ((y[i + 1] - y[i]) / h(i + 1) - (y[i] - y[i - 1]) / h(i));
    }
    auto end_row = [&](size_t row, int type, double v, bool start) {
        // The three columns are counted inward from the chosen end, so one set of formulas serves
        // both ends. far needs at least three points; with fewer, n - 3 would wrap around.
        const size_t e = start ? 0 : n - 1, nb = start ? 1 : n - 2, far = start ? 2 : n - 3;
        const double he = start ? h(1) : h(n - 1), hf = start ? h(2) : h(n - 2);
        switch (type) {
            case 0:  // (M[nb] - M[e]) / he = (M[far] - M[nb]) / hf
                a[row][e] = -1.0 / he;
                a[row][nb] = 1.0 / he + 1.0 / hf;
                a[row][far] = -1.0 / hf;
                break;
            case 1:
                // The slope condition reads 2 M[e] + M[nb] = b, with the difference reversed at
                // the last point. For the cube starting at 0 with step 1 and slope 0, b = 6 * (1 -
                // 0) = 6, which matches M = 0, 6.
                a[row][e] = 2;
                a[row][nb] = 1;
                b[row] = start ? 6 / he * ((y[1] - y[0]) / he - v) : 6 / he * (v - (y[n - 1] - y[n - 2]) / he);
                break;
            case 2:
                a[row][e] = 1, b[row] = v;
                break;
            default:
                // b[row] is still zero from its construction, so this row says M[e] = 0 and v is
                // ignored.
                a[row][e] = 1;
                break;
        }
    };
    end_row(0, st, sv, true);
    end_row(n - 1, et, ev, false);
    return solve(a, b);
}

// Here each end's type is followed by its value, while the library call takes both values first
// and then both types. A refused call yields an empty vector, so callers check the size or ask for
// the status before they index the result.
Vec spline_m(const Vec &x, const Vec &y, int st, double sv, int et, double ev, int32_t *status = nullptr) {
    vt::Vec xv, yv, m;
    vt::set_real(xv, x);
    vt::set_real(yv, y);
    const int32_t s = dspb_cspline_2d(xv, yv, m, sv, ev, st, et);
    if (status) *status = s;
    EXPECT_EQ(vt::real_of(yv), y);  // y is only read
    return s == 0 ? vt::real_of(m) : Vec{};
}

struct Ends {
    int st, et;
};

class SplineEnds : public ::testing::TestWithParam<Ends> {};

TEST_P(SplineEnds, MatchesDenseSolve) {
    const Ends e = GetParam();
    // et is below 4, so each pair of end types gets its own seed; {1, 2} gives 6.
    std::mt19937 gen(e.st * 4 + e.et);
    std::uniform_real_distribution<double> u(0.2, 1.5);
    for (int n : {4, 5, 6, 11}) {
        // Steps of at least 0.2 keep x strictly increasing, which the spline call requires, and
        // uneven, so that a mix-up of neighbouring intervals shows.
        Vec x{0.0}, y;
        for (int i = 1; i < n; ++i) x.push_back(x.back() + u(gen));
        for (int i = 0; i < n; ++i) y.push_back(std::sin(x[i]) + u(gen));
        const Vec got = spline_m(x, y, e.st, 0.7, e.et, -1.3);
        const Vec want = reference_m(x, y, e.st, 0.7, e.et, -1.3);
        ASSERT_EQ(got.size(), want.size());
        for (int i = 0; i < n; ++i) EXPECT_NEAR(got[i], want[i], 1e-10 * (1 + std::fabs(want[i]))) << n << " " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(AllPairs, SplineEnds,
                         ::testing::Values(Ends{0, 0}, Ends{0, 1}, Ends{0, 2}, Ends{0, 3}, Ends{1, 0}, Ends{1, 1},
                                           Ends{1, 2}, Ends{1, 3}, Ends{2, 0}, Ends{2, 2}, Ends{3, 0}, Ends{3, 1},
                                           Ends{3, 3}),
                         [](const auto &info) {
                             // Test names must be unique and free of punctuation, so the pair {0,
                             // 3} becomes s0e3.
                             return "s" + std::to_string(info.param.st) + "e" + std::to_string(info.param.et);
                         });

// A cubic is reproduced by not-a-knot ends, and by clamped or second
// derivative ends given its true values.
TEST(Spline, ExactOnCubics) {
    auto p = [](double t) { return 2 * t * t * t - t * t + 3 * t - 1; };
    auto d1 = [](double t) { return 6 * t * t - 2 * t + 3; };
    auto d2 = [](double t) { return 12 * t - 2; };
    for (int n : {4, 7}) {
        Vec x, y;
        // The abscissae are uneven: 0, 0.8, 1.8, 3.0 and so on.
        for (int i = 0; i < n; ++i) x.push_back(i * 0.7 + 0.1 * i * i);
        for (double t : x) y.push_back(p(t));
        // Natural ends are left out because this cubic's second derivative is not zero at either
        // end point. Not-a-knot ends fit, as a cubic has one constant third derivative.
        const Ends ends[] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {2, 0}};
        for (const Ends &e : ends) {
            const double sv = e.st == 1 ? d1(x[0]) : d2(x[0]);
            const double ev = e.et == 1 ? d1(x[n - 1]) : d2(x[n - 1]);
            const Vec m = spline_m(x, y, e.st, sv, e.et, ev);
            ASSERT_EQ(m.size(), x.size());
            for (int i = 0; i < n; ++i) EXPECT_NEAR(m[i], d2(x[i]), 1e-9) << n << " " << e.st << e.et << " " << i;
        }
    }
}

TEST(Spline, CubeThroughFourPointsAndNaturalLine) {
    const Vec m = spline_m({0, 1, 2, 3}, {0, 1, 8, 27}, 0, 0, 0, 0);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(m[i], 6.0 * i, 1e-12);
    // The points lie on y = 2x + 1, whose second derivative is zero everywhere, so natural ends
    // agree with it even on uneven steps.
    const Vec line = spline_m({0, 1, 3, 4, 7}, {1, 3, 7, 9, 15}, 3, 0, 3, 0);
    for (double v : line) EXPECT_NEAR(v, 0.0, 1e-13);
}

TEST(Spline, RejectedInputs) {
    int32_t status = 0;
    // Three points are too few. The calls after it break one condition each: a repeated abscissa,
    // a decreasing one, and an end type above or below the range 0 to 3.
    spline_m({0, 1, 2}, {0, 1, 2}, 3, 0, 3, 0, &status);
    EXPECT_EQ(status, -1);
    spline_m({0, 1, 1, 2}, {0, 1, 2, 3}, 3, 0, 3, 0, &status);
    EXPECT_EQ(status, -1);
    spline_m({0, 2, 1, 3}, {0, 1, 2, 3}, 3, 0, 3, 0, &status);
    EXPECT_EQ(status, -1);
    spline_m({0, 1, 2, 3}, {0, 1, 2, 3}, 4, 0, 3, 0, &status);
    EXPECT_EQ(status, -1);
    spline_m({0, 1, 2, 3}, {0, 1, 2, 3}, 0, 0, -1, 0, &status);
    EXPECT_EQ(status, -1);
    vt::Vec x, y, m;
    vt::set_real(x, {0, 1, 2, 3});
    vt::set_cplx(y, {1, 2, 3, 4});
    EXPECT_EQ(dspb_cspline_2d(x, y, m, 0, 0, 3, 3), -1);
    vt::set_real(y, {1, 2, 3});
    EXPECT_EQ(dspb_cspline_2d(x, y, m, 0, 0, 3, 3), -1);
    // Neither refusal may have given the output record storage.
    EXPECT_EQ(m->data, nullptr);
}

TEST(Spline, DeltaAndOutputSharingAnInput) {
    vt::Vec x, y;
    // The two deltas differ on purpose: the result is expected to carry their mean, (1.0 + 3.0) /
    // 2 = 2.0.
    vt::set_real(x, {0, 1, 2, 3, 4}, 1.0);
    vt::set_real(y, {0, 1, 8, 27, 64}, 3.0);
    const Vec want = spline_m({0, 1, 2, 3, 4}, {0, 1, 8, 27, 64}, 3, 0, 1, 2.5);
    // y is both ordinates and output, so samples must not be overwritten while they are still
    // needed. The expected values come from a run with separate records.
    ASSERT_EQ(dspb_cspline_2d(x, y, y, 0, 2.5, 3, 1), 0);
    EXPECT_EQ(y->delta, 2.0);
    const Vec got = vt::real_of(y);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(got[i], want[i], 1e-13);
}

}  // namespace
