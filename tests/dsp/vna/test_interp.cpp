// Circular interpolation: exact matches, arcs of known circles, direction
// and range rules.
#include <gtest/gtest.h>

#include "cx_util.h"
#include "dsp/verira.h"

namespace {

using vnat::at;
using vnat::cd;
using vnat::raw;

const double kPi = 3.141592653589793;
cd unit(double deg) { return std::polar(1.0, deg * kPi / 180.0); }

struct Outcome {
    int32_t ret, status;
    std::vector<double> yo;
};

Outcome run(const std::vector<double> &x, const std::vector<cd> &y, const std::vector<double> &xo) {
    Outcome r{0, -5, std::vector<double>(2 * xo.size() + 2, 99.0)};
    const auto yr = raw(y);
    r.ret = CircularInterpolation(static_cast<int32_t>(x.size()), x.data(), yr.data(), static_cast<int32_t>(xo.size()),
                                  xo.data(), r.yo.data(), &r.status);
    return r;
}

TEST(CircularInterpolation, ExactAbscissaeCopy) {
    const std::vector<double> x = {0, 10, 20, 30};
    const std::vector<cd> y = {unit(0), unit(10), unit(20), cd(0.3, -2)};
    const Outcome r = run(x, y, x);
    EXPECT_EQ(r.ret, 1);
    EXPECT_EQ(r.status, 0);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(at(r.yo, i), y[i]);
    EXPECT_EQ(r.yo[8], 99.0);
}

TEST(CircularInterpolation, ArcNotChord) {
    const std::vector<double> x = {0, 10, 20, 30};
    const std::vector<cd> y = {unit(0), unit(10), unit(20), unit(30)};
    const Outcome r = run(x, y, {5, 25});
    EXPECT_EQ(r.ret, 0);
    EXPECT_EQ(r.status, 1);
    vnat::expect_near(at(r.yo, 0), unit(5), 1e-6, "arc", 0);
    vnat::expect_near(at(r.yo, 1), unit(25), 1e-6, "arc", 1);
    // Decreasing abscissae with the points reversed give the same outputs.
    const Outcome d = run({30, 20, 10, 0}, {unit(30), unit(20), unit(10), unit(0)}, {5, 25});
    EXPECT_EQ(d.ret, 0);
    EXPECT_EQ(d.status, 1);
    EXPECT_EQ(d.yo, r.yo);
}

// Points at uneven spacing on a circle off the origin: every output lies on
// the circle, between its neighbours, in any order of the outputs.
TEST(CircularInterpolation, OutputsStayOnTheCircle) {
    const cd c(3, -2);
    const double radius = 1.7;
    std::vector<double> x, deg;
    double a = 15;
    for (int k = 0; k < 12; ++k) {
        x.push_back(1000 + 100 * k);
        deg.push_back(a);
        a += 8 + 3 * (k % 4);
    }
    std::vector<cd> y;
    for (double d : deg) y.push_back(c + radius * unit(d));
    std::vector<double> xo;
    for (int t = 1000; t <= 2100; t += 37) xo.push_back(t);
    std::vector<double> down(xo.rbegin(), xo.rend());
    for (const auto &outs : {xo, down}) {
        const Outcome r = run(x, y, outs);
        EXPECT_EQ(r.ret, 0);
        for (size_t j = 0; j < outs.size(); ++j) {
            const cd v = at(r.yo, j);
            EXPECT_NEAR(std::abs(v - c), radius, 1e-6) << outs[j];
            // The angle follows the abscissa linearly inside each interval.
            const size_t k = std::min<size_t>((outs[j] - 1000) / 100, 10);
            const double f = (outs[j] - x[k]) / 100.0;
            const double want = deg[k] + f * (deg[k + 1] - deg[k]);
            EXPECT_NEAR(std::arg((v - c) / unit(want)), 0.0, 1e-6) << outs[j];
        }
    }
}

TEST(CircularInterpolation, WholeNumberAbscissae) {
    const std::vector<double> x = {0, 10, 20, 30};
    const std::vector<cd> y = {unit(0), unit(10), unit(20), unit(30)};
    // 5.4 and 5 are the same point; 9.6 rounds onto the input at 10.
    const Outcome r = run(x, y, {5.4, 9.6});
    const Outcome s = run(x, y, {5, 10});
    EXPECT_EQ(at(r.yo, 0), at(s.yo, 0));
    EXPECT_EQ(at(r.yo, 1), y[1]);
    EXPECT_EQ(r.ret, 0);
}

TEST(CircularInterpolation, FewPoints) {
    // One point: copied exactly.
    const Outcome one = run({7}, {cd(1, 2)}, {7, 7});
    EXPECT_EQ(one.ret, 1);
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(at(one.yo, 1), cd(1, 2));
    // Two points: the straight line.
    const Outcome two = run({0, 10}, {cd(0, 0), cd(1, 2)}, {0, 4, 10});
    EXPECT_EQ(two.ret, 0);
    EXPECT_EQ(two.status, 1);
    vnat::expect_near(at(two.yo, 1), cd(0.4, 0.8), 1e-15, "line", 1);
    EXPECT_EQ(at(two.yo, 2), cd(1, 2));
}

TEST(CircularInterpolation, Refusals) {
    const std::vector<cd> y = {unit(0), unit(10), unit(20)};
    EXPECT_EQ(run({0, 20, 10}, y, {5}).ret, -1);
    EXPECT_EQ(run({0, 10, 20}, y, {40}).ret, -2);
    // Any output out of range is refused before anything is written.
    const Outcome mid = run({0, 10, 20}, y, {5, -1, 15});
    EXPECT_EQ(mid.ret, -2);
    EXPECT_EQ(mid.yo, std::vector<double>(8, 99.0));
    EXPECT_EQ(mid.status, -5);
    const double xs[3] = {0, 10, 20}, xo = 5;
    const auto yr = raw(y);
    double out[2];
    EXPECT_EQ(CircularInterpolation(0, xs, yr.data(), 1, &xo, out, nullptr), -1);
    EXPECT_EQ(CircularInterpolation(3, xs, yr.data(), 1, &xo, out, nullptr), 0);  // status optional
    int32_t status = -5;
    EXPECT_EQ(CircularInterpolation(3, xs, yr.data(), 0, &xo, out, &status), 1);
    EXPECT_EQ(status, 0);
}

}  // namespace
