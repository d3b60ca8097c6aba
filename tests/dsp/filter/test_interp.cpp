// Table interpolation: the methods and clamping on small tables.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/vec_util.h"

namespace {

using Vec = std::vector<double>;

// One table (x, y), the positions xo to evaluate it at, and the outputs expected. Adding 16 to a
// mode clamps positions outside the table: 17 is clamped linear and 19 clamped quadratic.
struct Case {
    const char *name;
    Vec x, y, xo;
    int mode;
    Vec want;
};

// Lets gtest print a failing case by its name instead of dumping its bytes.
std::ostream &operator<<(std::ostream &os, const Case &c) { return os << c.name; }

class InterpCase : public ::testing::TestWithParam<Case> {};

TEST_P(InterpCase, GivesTheListedOutputs) {
    const Case c = GetParam();
    vt::Vec x, y, xo, yo;
    vt::set_real(x, c.x);
    vt::set_real(y, c.y);
    // The spacing 0.25 differs from the tables' default, so the check on yo->delta shows that it
    // comes from xo.
    vt::set_real(xo, c.xo, 0.25);
    ASSERT_EQ(dsp_interp(x, y, nullptr, xo, yo, c.mode), 0);
    EXPECT_EQ(yo->delta, 0.25);
    EXPECT_EQ(yo->complex, 0);
    const Vec got = vt::real_of(yo);
    // Must stop the test on a mismatch, since the loop below indexes c.want by the size of got.
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.want[i], 1e-12) << i;
}

// The line y = 10 x, so extrapolation to -1 and 3 gives -10 and 30 while clamping gives 0 and 20.
const Vec kX{0, 1, 2}, kY{0, 10, 20};

// In modes 0 and 17, once a position reaches the last abscissa the later outputs stay at the last
// value: after 2, position 1.5 still gives 20. Quadratic and spline cases use squares and cubes,
// which those methods reproduce exactly. For the midpoint case, points 2, 3, 4 weigh 0.375, 0.75,
// -0.125, giving 3.75 - 0.25 = 3.5.
INSTANTIATE_TEST_SUITE_P(
    Methods, InterpCase,
    ::testing::Values(
        Case{"linear", kX, kY, {0.5, 1.5}, 1, {5, 15}}, Case{"linear_extrapolates", kX, kY, {-1, 3}, 1, {-10, 30}},
        Case{"linear_clamped", kX, kY, {-1, 3}, 17, {0, 20}},
        Case{"clamp_then_tail", kX, kY, {-1, 0.5, 2, 1.5}, 17, {0, 5, 20, 20}},
        Case{"hold", kX, kY, {0.9, 1.0, 2.5}, 0, {0, 10, 20}},
        Case{"hold_tail_stays", kX, kY, {-5, 2.0, 1.0}, 0, {0, 20, 20}},
        Case{"quadratic_square", {0, 1, 2, 3}, {0, 1, 4, 9}, {-1, 0.2, 1.5, 2.9, 4}, 3, {1, 0.04, 2.25, 8.41, 16}},
        // The centre starts at the first output's position (k = 3 at the
        // midpoint 2.5, points 2, 3, 4) even when that output is clamped
        // (k = 1, then moved up while a point is strictly nearer: 1, 2, 3).
        Case{"quadratic_midpoint_centre", {0, 1, 2, 3, 4}, {0, 1, 0, 5, 2}, {2.5}, 3, {3.5}},
        Case{"quadratic_centre_after_clamped_first", {0, 1, 2, 3, 4}, {0, 1, 0, 5, 2}, {-1, 2.5}, 19, {0, 1.75}},
        Case{"quadratic_short_table_is_linear", {0, 2}, {0, 4}, {1, 3}, 3, {2, 6}},
        Case{"spline_cube", {0, 1, 2, 3}, {0, 1, 8, 27}, {0.5, 1.25, 2.75}, 5, {0.125, 1.953125, 20.796875}},
        Case{"no_interpolation", kX, kY, {0.5, 1.9, 7}, 2, {10, 10, 10}},
        Case{"no_interpolation_mode7_short_is_linear", {0, 1}, {0, 10}, {0.5}, 7, {5}},
        Case{"single_point", {3}, {7}, {0, 3, 9}, 1, {7, 7, 7}}, Case{"empty_table", {}, {}, {1, 2}, 1, {0, 0}}),
    [](const auto &info) { return std::string(info.param.name); });

// A given y2 is used as it is (n = 1 uses its quadratic form).
TEST(Interp, SplineWithGivenSecondDerivatives) {
    vt::Vec x, y, y2, xo, yo;
    vt::set_real(x, {0, 1, 2, 3, 4});
    vt::set_real(y, {0, 1, 8, 27, 64});
    // Fills y2 from samples of x cubed; the spline built on it must then return the exact cubes
    // below.
    ASSERT_EQ(dspb_cspline_2d(x, y, y2, 0, 0, 0, 0), 0);
    vt::set_real(xo, {0.3, 3.7});
    ASSERT_EQ(dsp_cspline(x, y, y2, xo, yo), 0);
    EXPECT_NEAR(yo->data[0], 0.027, 1e-12);
    EXPECT_NEAR(yo->data[1], 3.7 * 3.7 * 3.7, 1e-12);
    vt::set_real(x, {1});
    vt::set_real(y, {2});
    vt::set_real(y2, {4});
    vt::set_real(xo, {3});
    ASSERT_EQ(dsp_interp(x, y, y2, xo, yo, 5), 0);
    // With one point the value is y + y2 * dx * dx / 2: dx = 3 - 1 = 2 gives 2 + 8 = 10.
    EXPECT_EQ(yo->data[0], 0.5 * 4 * 4 + 2);
}

TEST(Interp, RejectedInputs) {
    vt::Vec x, y, xo, yo, y2;
    vt::set_real(x, {0, 1, 2});
    vt::set_real(y, {0, 1});
    vt::set_real(xo, {0.5});
    EXPECT_EQ(dsp_interp(x, y, nullptr, xo, yo, 1), -1);
    vt::set_real(y, {0, 1, 2});
    // Complex positions are refused even when the imaginary part is zero.
    vt::set_cplx(xo, {{0.5, 0}});
    EXPECT_EQ(dsp_interp(x, y, nullptr, xo, yo, 1), -1);
    vt::set_real(xo, {0.5});
    // Two second derivatives for a three-point table: the lengths must agree.
    vt::set_real(y2, {0, 0});
    EXPECT_EQ(dsp_interp(x, y, y2, xo, yo, 5), -1);
    // Too short for the default not-a-knot spline.
    EXPECT_EQ(dsp_interp(x, y, nullptr, xo, yo, 5), -1);
    // Equal abscissae met while walking: outputs before stay.
    vt::set_real(x, {0, 1, 1, 2});
    vt::set_real(y, {0, 1, 2, 3});
    vt::set_real(xo, {0.5, 1.5});
    EXPECT_EQ(dsp_interp(x, y, nullptr, xo, yo, 1), -1);
    // Position 0.5 lies in the first interval and is written before the walk to 1.5 meets the
    // repeated abscissa 1.
    EXPECT_EQ(yo->data[0], 0.5);
}

// The output may be any input; y is never written.
TEST(Interp, OutputMayBeAnInput) {
    vt::Vec x, y, xo;
    vt::set_real(x, {0, 1, 2, 3});
    vt::set_real(y, {0, 1, 8, 27});
    vt::set_real(xo, {0.5, 2.5, 1.0, 3.0});
    // The positions go back from 2.5 to 1.0; all the data lies on one cubic, so the expected cubes
    // do not depend on the interval chosen.
    ASSERT_EQ(dsp_interp(x, y, nullptr, xo, xo, 5), 0);
    const Vec got = vt::real_of(xo);
    const Vec want{0.125, 15.625, 1, 27};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-12);
    vt::set_real(xo, {0.5, 1.5, 2.5, 3.0});
    // Here the result replaces the table's own ordinates. The midpoints are averages of the old
    // neighbours: (1 + 8) / 2 = 4.5 and (8 + 27) / 2 = 17.5.
    ASSERT_EQ(dsp_interp(x, y, nullptr, xo, y, 1), 0);
    EXPECT_EQ(vt::real_of(y), (Vec{0.5, 4.5, 17.5, 27}));
}

}  // namespace
