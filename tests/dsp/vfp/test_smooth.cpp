// Moving averages against a direct window sum; phase and complex modes on
// ramps whose centred means are known.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "dsp/verira.h"

namespace {

// Compares the moving averages with windows summed directly and with ramps that a centred mean
// leaves unchanged. ref_smooth states the window rules, and the Range table applies them to ranges
// inside and at the ends of the data. A call returns the number of points written, 0 for an empty
// range and -1 for refused arguments. The phase and complex tests use ramps because their expected
// means need no second implementation.
const double kPi = 3.141592653589793;

// Direct reference: every window summed afresh.
int32_t ref_smooth(const std::vector<double> &in, std::vector<double> &out, int32_t total, int32_t start, int32_t end,
                   int32_t aperture) {
    int32_t i = start;
    for (; i < end; ++i) {
        // Near either end of the data the window shrinks on both sides alike and so stays centred:
        // with aperture 7, point 2 averages points 0 to 4.
        const int32_t half = std::min({i, total - 1 - i, aperture / 2});
        // A window may read before start but not past end - 1. For 10 to 30 with aperture 9, point
        // 25 reaches 29 and is the last, so 16 points are written. The reach i + half never falls
        // as i grows, so stopping here misses no later point.
        if (i + half > end - 1) break;
        double s = 0;
        for (int32_t j = i - half; j <= i + half; ++j) s += in[j];
        out[i] = s / (2 * half + 1);
    }
    return i - start;
}

struct Range {
    int32_t total, start, end, aperture;
};

void PrintTo(const Range &r, std::ostream *os) {
    *os << "total" << r.total << "_" << r.start << "_" << r.end << "_ap" << r.aperture;
}

class VfpSmoothRange : public ::testing::TestWithParam<Range> {};

TEST_P(VfpSmoothRange, MatchesDirectWindows) {
    const Range r = GetParam();
    std::mt19937 gen(r.total * 31 + r.start);
    std::uniform_real_distribution<double> u(-5, 5);
    std::vector<double> in(r.total);
    for (double &x : in) x = u(gen);
    // Equal fill values let the loop over the whole total also check that points outside the
    // written range are untouched.
    std::vector<double> out(r.total, 1234.0), ref(r.total, 1234.0);
    const int32_t n = vfpd_Smooth(in.data(), out.data(), r.total, r.start, r.end, r.aperture, 0);
    EXPECT_EQ(n, ref_smooth(in, ref, r.total, r.start, r.end, r.aperture));
    for (int32_t i = 0; i < r.total; ++i) EXPECT_NEAR(out[i], ref[i], 1e-12) << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, VfpSmoothRange,
                         ::testing::Values(Range{5, 0, 5, 3}, Range{50, 0, 50, 7}, Range{50, 10, 30, 9},
                                           Range{50, 0, 20, 5}, Range{50, 45, 50, 11}, Range{1, 0, 1, 3},
                                           Range{40, 3, 40, 39}, Range{10, 0, 5, 5}));

TEST(VfpSmooth, SmallCasesAndRefusals) {
    const double in[5] = {1, 2, 3, 4, 5};
    double out[5] = {};
    EXPECT_EQ(vfpd_Smooth(in, out, 5, 0, 5, 3, 0), 5);
    for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(out[i], in[i]);
    // An aperture must be odd and at least 3, so 4 and 1 are both refused.
    EXPECT_EQ(vfpd_Smooth(in, out, 5, 0, 5, 4, 0), -1);
    EXPECT_EQ(vfpd_Smooth(in, out, 5, 0, 5, 1, 0), -1);
    EXPECT_EQ(vfpd_Smooth(in, out, 5, 2, 2, 3, 0), 0);
    EXPECT_EQ(vfpd_Smooth(in, out, 5, 3, 2, 3, 0), -1);
    EXPECT_EQ(vfpd_Smooth(in, out, 5, -1, 2, 3, 0), -1);
    EXPECT_EQ(vfpd_Smooth(in, out, 4, 0, 5, 3, 0), -1);  // runs past the total
    EXPECT_EQ(vfpd_Smooth(in, out, 0, 0, 1, 3, 0), -1);
    EXPECT_EQ(vfpd_Smooth(nullptr, out, 5, 0, 5, 3, 0), -1);
    EXPECT_EQ(vfpd_SmoothCpx(in, out, 2, 0, 5, 3), -1);
    EXPECT_EQ(vfpd_SmoothCpx(in, out, 2, 1, 1, 3), 0);
    EXPECT_EQ(vfpd_SmoothCpx(in, nullptr, 2, 0, 2, 3), -1);
}

// A wrapped linear phase ramp: each unwrapped window mean is the centre
// value, wrapped back into [-pi, pi].
TEST(VfpSmooth, PhaseModeFollowsWrappedRamp) {
    const int n = 80;
    std::vector<double> in(n), out(n, 0.0);
    // Steps of 0.9 stay below pi, so each can be unwrapped without doubt. Point 6 is 3.4 and wraps
    // to about -2.88; a plain mean across that jump would be wrong.
    for (int i = 0; i < n; ++i) in[i] = std::remainder(0.9 * i - 2.0, 2 * kPi);
    EXPECT_EQ(vfpd_Smooth(in.data(), out.data(), n, 0, n, 7, 1), n);
    for (int i = 0; i < n; ++i) {
        EXPECT_LE(std::fabs(out[i]), kPi + 1e-12);
        EXPECT_NEAR(std::remainder(out[i] - in[i], 2 * kPi), 0.0, 1e-9) << i;
    }
}

// Linear magnitude and phase (away from the cut) are their own centred means.
TEST(VfpSmoothCpx, LinearPolarRampIsKept) {
    const int n = 30;
    std::vector<double> in(2 * n), out(2 * n, 0.0);
    for (int i = 0; i < n; ++i) {
        // The angle runs from -1.4 to 1.21 and never meets the cut. Averaging re and im directly
        // would shorten the magnitude, so the test holds only for means of magnitude and phase.
        const double m = 1.0 + 0.1 * i, a = -1.4 + 0.09 * i;
        in[2 * i] = m * std::cos(a);
        in[2 * i + 1] = m * std::sin(a);
    }
    // With a half width of 2 the last window that ends by 27 is centred on 25, so points 2 to 25
    // make 24.
    EXPECT_EQ(vfpd_SmoothCpx(in.data(), out.data(), n, 2, 28, 5), 24);
    for (int i = 2; i < 26; ++i) {
        EXPECT_NEAR(out[2 * i], in[2 * i], 1e-12) << i;
        EXPECT_NEAR(out[2 * i + 1], in[2 * i + 1], 1e-12) << i;
    }
    EXPECT_EQ(out[2 * 26], 0.0);  // its window reaches past end - 1
}

}  // namespace
