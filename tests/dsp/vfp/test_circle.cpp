// Circle centres from four points.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "dsp/verira.h"

namespace {

using cd = std::complex<double>;
const double kPi = 3.141592653589793;

cd fit(cd a, cd b, cd c, cd d) {
    const double p0[2] = {a.real(), a.imag()}, p1[2] = {b.real(), b.imag()};
    const double p2[2] = {c.real(), c.imag()}, p3[2] = {d.real(), d.imag()};
    double out[2] = {-1, -1};
    vfpd_CircleFit(p0, p1, p2, p3, out, 0, 1);
    return {out[0], out[1]};
}

cd on_circle(cd centre, double r, double deg) { return centre + std::polar(r, deg * kPi / 180); }

TEST(VfpCircleFit, CentreOfPointsOnACircle) {
    const cd c0(2, 3);
    const cd got = fit(on_circle(c0, 1, 20), on_circle(c0, 1, 110), on_circle(c0, 1, 215), on_circle(c0, 1, 300));
    EXPECT_NEAR(got.real(), 2.0, 1e-12);
    EXPECT_NEAR(got.imag(), 3.0, 1e-12);
}

// Chords parallel to the axes (a square) give the centre, not NaN.
TEST(VfpCircleFit, AxisParallelChords) {
    const cd got = fit({1, 1}, {-1, 1}, {-1, -1}, {1, -1});
    EXPECT_NEAR(got.real(), 0.0, 1e-15);
    EXPECT_NEAR(got.imag(), 0.0, 1e-15);
    const cd tilted = fit({5, 0}, {0, 5}, {-5, 0}, {0, -5});
    EXPECT_NEAR(std::abs(tilted), 0.0, 1e-14);
}

TEST(VfpCircleFit, CentresOfManyCircles) {
    for (int t = 0; t < 50; ++t) {
        const cd c0(0.3 * t - 4, 1.7 - 0.2 * t);
        const double r = 0.5 + 0.1 * t;
        const double turn = 7.3 * t;
        const cd a = on_circle(c0, r, 20 + turn), b = on_circle(c0, r, 110 + turn);
        const cd c = on_circle(c0, r, 215 + turn), d = on_circle(c0, r, 300 + turn);
        const cd got = fit(a, b, c, d);
        EXPECT_NEAR(got.real(), c0.real(), 1e-9 * r) << t;
        EXPECT_NEAR(got.imag(), c0.imag(), 1e-9 * r) << t;
    }
}

// Four points off any one circle: the result is the crossing of the
// bisectors of a-c and b-d, the pairing whose chords are nearest to
// perpendicular.
TEST(VfpCircleFit, ChoosesMostPerpendicularPairing) {
    const cd a(0, 0), b(4, 0.5), c(3.8, 4), d(-0.5, 3.6);
    const auto bisector_crossing = [](cd s1, cd e1, cd s2, cd e2) {
        // Points z with Re(conj(u) z) = Re(conj(u) m) for both chords.
        const cd u = e1 - s1, v = e2 - s2, m1 = (s1 + e1) / 2.0, m2 = (s2 + e2) / 2.0;
        const double c1 = (std::conj(u) * m1).real(), c2 = (std::conj(v) * m2).real();
        const double det = u.real() * v.imag() - u.imag() * v.real();
        return cd((c1 * v.imag() - c2 * u.imag()) / det, (u.real() * c2 - v.real() * c1) / det);
    };
    const cd want = bisector_crossing(a, c, b, d);
    const cd other = bisector_crossing(a, b, c, d);
    ASSERT_GT(std::abs(want - other), 0.01);
    // The chords a-c and b-d as the first, second and third pairing.
    const cd orders[3][4] = {{a, c, b, d}, {a, b, c, d}, {a, b, d, c}};
    for (const auto &o : orders) {
        const cd got = fit(o[0], o[1], o[2], o[3]);
        EXPECT_NEAR(got.real(), want.real(), 1e-12);
        EXPECT_NEAR(got.imag(), want.imag(), 1e-12);
    }
}

TEST(VfpCircleFit, NearlyParallelChordsGiveP3) {
    // Four points of one straight line.
    const cd got = fit({0, 0}, {1, 1}, {2, 2}, {3.5, 3.5});
    EXPECT_EQ(got, cd(3.5, 3.5));
    // A repeated point leaves a chord of zero length.
    const cd rep = fit({1, 0}, {1, 0}, {0, 1}, {-1, 0});
    EXPECT_EQ(rep, cd(-1, 0));
}

TEST(VfpCircleFit, RangeOnly) {
    std::vector<double> p(8, 0.0), out(8, 9.0);
    for (int i = 0; i < 4; ++i) p[2 * i] = 1.0;
    vfpd_CircleFit(p.data(), p.data(), p.data(), p.data(), out.data(), 1, 3);
    EXPECT_EQ(out[0], 9.0);
    EXPECT_EQ(out[2], 1.0);  // degenerate points: p3
    EXPECT_EQ(out[6], 9.0);
}

}  // namespace
