// Axes, phase unwrapping and display formatting.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/verira.h"

namespace {

// Checks axis fills, phase unwrapping and display formats against values known in closed form.
// unit_points turns angles into the interleaved re, im pairs that the unwrap tests feed in, and a
// table of FormatCase drives the value test. Several outputs start out holding sentinels, so that
// a write outside the requested range shows up.
const double kPi = 3.141592653589793;
double rad(double deg) { return deg * kPi / 180.0; }

TEST(VfpExpand, LinearAxis) {
    std::vector<double> out(6, -1.0);
    vfpd_ExpandLinear(out.data(), 5, 0.0, 1.0);
    EXPECT_EQ(out, (std::vector<double>{0, 0.25, 0.5, 0.75, 1, -1}));
    // A count of 1 writes the start value alone: 9.0 goes unused and out[1] still holds 0.25 from
    // the call before.
    vfpd_ExpandLinear(out.data(), 1, 7.0, 9.0);
    EXPECT_EQ(out[0], 7.0);
    EXPECT_EQ(out[1], 0.25);
    vfpd_ExpandLinear(out.data(), 2, 3.0, 4.0);
    EXPECT_EQ(out[0], 3.0);
    EXPECT_EQ(out[1], 4.0);
}

TEST(VfpExpand, LogAxis) {
    std::vector<double> out(4, -1.0);
    vfpd_ExpandLog(out.data(), 3, 1.0, 100.0);
    EXPECT_DOUBLE_EQ(out[0], 1.0);
    EXPECT_DOUBLE_EQ(out[1], 10.0);
    EXPECT_DOUBLE_EQ(out[2], 100.0);
    EXPECT_EQ(out[3], -1.0);
    std::vector<double> none(3, -1.0);
    // Both limits must be above zero to have a logarithm; otherwise, as with a count of 0, the
    // output stays as it was.
    vfpd_ExpandLog(none.data(), 3, 0.0, 100.0);
    vfpd_ExpandLog(none.data(), 3, 1.0, -5.0);
    vfpd_ExpandLog(none.data(), 0, 1.0, 5.0);
    EXPECT_EQ(none, (std::vector<double>{-1, -1, -1}));
    std::vector<double> wide(101);
    vfpd_ExpandLog(wide.data(), 101, 1e3, 1e9);
    // Six decades over 100 steps make 0.06 decade a step; the last point must equal 1e9 exactly.
    for (int i = 0; i < 101; ++i) EXPECT_NEAR(std::log10(wide[i]), 3.0 + 0.06 * i, 1e-12);
    EXPECT_EQ(wide[100], 1e9);
}

std::vector<double> unit_points(const std::vector<double> &deg) {
    std::vector<double> d;
    for (double a : deg) {
        d.push_back(std::cos(rad(a)));
        d.push_back(std::sin(rad(a)));
    }
    return d;
}

TEST(VfpUnwrap, CrossesTheCut) {
    // Taken singly the phases are 170, -170 and -150 degrees. The fall of 340 counts as a rise of
    // 20, so one turn is added from there on: 190, 210.
    const std::vector<double> d = unit_points({170, -170, -150});
    std::vector<double> ph(3);
    vfpd_UnwrapPhase(d.data(), 0, 3, ph.data());
    EXPECT_NEAR(ph[0], rad(170), 1e-12);
    EXPECT_NEAR(ph[1], rad(190), 1e-12);
    EXPECT_NEAR(ph[2], rad(210), 1e-12);
}

TEST(VfpUnwrap, ContinuesAcrossCallsAndMatchesOneCall) {
    std::vector<double> deg;
    for (int i = 0; i < 60; ++i) deg.push_back(std::remainder(35.0 * i, 360.0));
    const std::vector<double> d = unit_points(deg);
    std::vector<double> whole(60), parts(60);
    vfpd_UnwrapPhase(d.data(), 0, 60, whole.data());
    for (int i = 0; i < 60; ++i) EXPECT_NEAR(whole[i], rad(35.0 * i), 1e-9) << i;
    vfpd_UnwrapPhase(d.data(), 0, 17, parts.data());
    // The turns so far come from the phase stored just before the start, so the pieces must share
    // one output buffer and run in ascending order. Point 16 lies at 560 degrees but reads as -160
    // on its own.
    vfpd_UnwrapPhase(d.data(), 17, 41, parts.data());
    vfpd_UnwrapPhase(d.data(), 41, 60, parts.data());
    for (int i = 0; i < 60; ++i) EXPECT_NEAR(parts[i], whole[i], 1e-9) << i;
    std::vector<double> untouched(3, 5.0);
    vfpd_UnwrapPhase(d.data(), 2, 2, untouched.data());
    EXPECT_EQ(untouched[2], 5.0);
}

struct FormatCase {
    int32_t format;
    double re, im, expect;
};

void PrintTo(const FormatCase &c, std::ostream *os) {
    *os << "format" << c.format << "(" << c.re << "," << c.im << ")";
}

class VfpFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(VfpFormat, Value) {
    const FormatCase c = GetParam();
    const double d[4] = {9, 9, c.re, c.im};
    double out[3] = {-7, -7, -7};
    vfpd_FormatBuffer(c.format, d, out, 1, 2);
    EXPECT_NEAR(out[1], c.expect, 1e-12 * std::fabs(c.expect) + 1e-14);
    EXPECT_EQ(out[0], -7);
    EXPECT_EQ(out[2], -7);
}

// The format 3 cases fit (1 + m) / (1 - m) for magnitude m: 0.5 gives 1.5 / 0.5 = 3, and m = 1,
// where the divisor is 0, gives 1e6 instead of infinity.
INSTANTIATE_TEST_SUITE_P(Cases, VfpFormat,
                         ::testing::Values(FormatCase{0, 0.1, 0.0, -20.0},
                                           FormatCase{0, 3.0, 4.0, 10.0 * std::log10(25.0)},
                                           FormatCase{1, 3.0, -4.0, 5.0}, FormatCase{2, 0.0, -1.0, -90.0},
                                           FormatCase{2, -1.0, 1.0, 135.0}, FormatCase{3, 0.5, 0.0, 3.0},
                                           FormatCase{3, 1.0, 0.0, 1e6}, FormatCase{3, 0.0, 0.0, 1.0},
                                           FormatCase{4, 0.0, 0.1, 20.0}));

TEST(VfpFormat, UnknownFormatWritesNothing) {
    const double d[2] = {1, 1};
    double out = -7;
    vfpd_FormatBuffer(5, d, &out, 0, 1);
    vfpd_FormatBuffer(-1, d, &out, 0, 1);
    EXPECT_EQ(out, -7);
}

}  // namespace
