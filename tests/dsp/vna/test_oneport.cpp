// One-port terms, correction and enhanced response against the error model.
#include <gtest/gtest.h>

#include <cfenv>

#include "cx_util.h"
#include "dsp/verira.h"

namespace {

using vnat::at;
using vnat::cd;
using vnat::raw;

// The forward one-port model: what the analyzer reads for reflection g.
cd reading(cd e00, cd e11, cd e10e01, cd g) { return e00 + e10e01 * g / (1.0 - e11 * g); }

// With zero directivity and source match and unit tracking, the model reduces to reading = g, so
// the correction d / (d e11 + e10e01), where d is the reading minus e00, is m / 1. No rounding
// enters, which is why the arrays are compared exactly. The fill of 5.0 would show up at a point
// that was not written.
TEST(Correct1Port, IdealTermsKeepMeasurement) {
    std::mt19937 gen(1);
    const auto m = raw(vnat::random_cx(6, gen));
    const std::vector<double> zero(12, 0.0), one = raw(std::vector<cd>(6, 1.0));
    std::vector<double> out(12, 5.0);
    EXPECT_EQ(Correct1Port(zero.data(), zero.data(), one.data(), m.data(), out.data(), 0, 6), 6);
    EXPECT_EQ(out, m);
}

// With standards 1, -1 and 0 the model solves by hand. The load reading is e00 itself; with a = o
// - l and b = s - l the other two give a (1 - e11) = e10e01 and b (1 + e11) = -e10e01. Eliminating
// the tracking leaves e11 = (a + b) / (a - b), and putting that back gives e10e01 = -2 a b / (a -
// b), the expressions checked below.
TEST(Compute1PortTerms, OpenShortLoadClosedForms) {
    std::mt19937 gen(2);
    const int n = 8;
    const auto mo = vnat::random_cx(n, gen), ms = vnat::random_cx(n, gen), ml = vnat::random_cx(n, gen, 0.1);
    auto t1 = raw(mo), t2 = raw(ms), t3 = raw(ml);
    const auto g1 = raw(std::vector<cd>(n, 1.0)), g2 = raw(std::vector<cd>(n, -1.0)), g3 = raw(std::vector<cd>(n, 0.0));
    // The call works in place: the three reading arrays go in and come back as e00, e11 and
    // e10e01, in that order. The readings survive only in mo, ms and ml, so the loop further down
    // converts those again.
    Compute1PortTerms(t1.data(), t2.data(), t3.data(), g1.data(), g2.data(), g3.data(), 0, n);
    for (int i = 0; i < n; ++i) {
        const cd o = mo[i], s = ms[i], l = ml[i];
        vnat::expect_near(at(t1, i), l, 1e-12, "directivity", i);
        vnat::expect_near(at(t2, i), (o + s - 2.0 * l) / (o - s), 1e-11, "source match", i);
        vnat::expect_near(at(t3, i), 2.0 * (o - l) * (l - s) / (o - s), 1e-11, "tracking", i);
    }
    // The terms turn the three readings back into the standards.
    const auto raws = {std::make_pair(raw(mo), 1.0), std::make_pair(raw(ms), -1.0), std::make_pair(raw(ml), 0.0)};
    for (const auto &r : raws) {
        std::vector<double> out(2 * n);
        EXPECT_EQ(Correct1Port(t1.data(), t2.data(), t3.data(), r.first.data(), out.data(), 0, n), n);
        for (int i = 0; i < n; ++i) vnat::expect_near(at(out, i), r.second, 1e-11, "standard", i);
    }
}

// Random error terms and random distinct standards: the computed terms are
// the ones that made the readings, and they correct any device back.
TEST(Compute1PortTerms, RoundTripOnRandomTerms) {
    std::mt19937 gen(3);
    const int n = 40;
    const auto e00 = vnat::random_cx(n, gen, 0.2), e11 = vnat::random_cx(n, gen, 0.3);
    auto e10e01 = vnat::random_cx(n, gen);
    // The random part has a real part of at least -0.7071, so the shift keeps the real part of the
    // tracking above 0.09. A tracking near zero would make all readings nearly equal and the
    // solution useless for a tolerance of 1e-10.
    for (cd &t : e10e01) t += 0.8;
    std::vector<std::vector<cd>> g(3), m(3);
    for (int k = 0; k < 3; ++k) {
        g[k] = vnat::random_cx(n, gen);
        for (int i = 0; i < n; ++i) m[k].push_back(reading(e00[i], e11[i], e10e01[i], g[k][i]));
    }
    auto t1 = raw(m[0]), t2 = raw(m[1]), t3 = raw(m[2]);
    const auto s1 = raw(g[0]), s2 = raw(g[1]), s3 = raw(g[2]);
    std::vector<double> keep_t1 = t1;
    // Only the points 5 .. 34 are processed.
    Compute1PortTerms(t1.data(), t2.data(), t3.data(), s1.data(), s2.data(), s3.data(), 5, 35);
    // Storage is interleaved, so points 0 to 4 are the first 10 doubles. Together with point 35
    // below, this pins the range as half open: start is processed, end is not.
    EXPECT_EQ(std::vector<double>(t1.begin(), t1.begin() + 10),
              std::vector<double>(keep_t1.begin(), keep_t1.begin() + 10));
    EXPECT_EQ(at(t1, 35), at(keep_t1, 35));
    const auto dut = vnat::random_cx(n, gen);
    std::vector<cd> read;
    for (int i = 0; i < n; ++i) read.push_back(reading(e00[i], e11[i], e10e01[i], dut[i]));
    auto corr = raw(read);
    // The readings are corrected in place, input and output being the same array. The count
    // returned is end - start = 35 - 5 = 30. Points outside the range still hold readings in t1 to
    // t3, not terms, so the comparison below runs over the same 5 to 34.
    EXPECT_EQ(Correct1Port(t1.data(), t2.data(), t3.data(), corr.data(), corr.data(), 5, 35), 30);
    for (int i = 5; i < 35; ++i) {
        vnat::expect_near(at(t1, i), e00[i], 1e-10, "e00", i);
        vnat::expect_near(at(t2, i), e11[i], 1e-10, "e11", i);
        vnat::expect_near(at(t3, i), e10e01[i], 1e-10, "e10e01", i);
        vnat::expect_near(at(corr, i), dut[i], 1e-9, "device", i);
    }
}

// At point 0 the first two standards are both 1 and both read 0.5, which leaves two equations for
// three unknowns, and all three terms become NaN. Point 1 has standards 1, -1 and 0, so its
// directivity is simply the third reading, 0.05; a bad point must not disturb its neighbours.
TEST(Compute1PortTerms, UndeterminedPointGivesNaN) {
    // Two identical standards at point 0; point 1 is well posed.
    auto m1 = raw({0.5, 0.9}), m2 = raw({0.5, -0.9}), m3 = raw({0.1, 0.05});
    const auto g1 = raw({1.0, 1.0}), g2 = raw({1.0, -1.0}), g3 = raw({0.0, 0.0});
    Compute1PortTerms(m1.data(), m2.data(), m3.data(), g1.data(), g2.data(), g3.data(), 0, 2);
    EXPECT_TRUE(vnat::is_nan(at(m1, 0)) && vnat::is_nan(at(m2, 0)) && vnat::is_nan(at(m3, 0)));
    vnat::expect_near(at(m1, 1), 0.05, 1e-15, "directivity", 1);
}

// The caller's rounding mode and exception flags are as they were.
TEST(Compute1PortTerms, LeavesControlWordAsFound) {
    std::mt19937 gen(4);
    auto m1 = raw(vnat::random_cx(4, gen)), m2 = raw(vnat::random_cx(4, gen)), m3 = raw(vnat::random_cx(4, gen));
    const auto g1 = raw(std::vector<cd>(4, 1.0)), g2 = raw(std::vector<cd>(4, -1.0)), g3 = raw(std::vector<cd>(4, 0.0));
    const uint32_t saved = get_fpscr();
    for (uint32_t mode : {0x400000u, 0xC00000u}) {
        // The mask clears the two rounding bits and the exception flags, then sets one rounding
        // mode, upward or toward zero, and the invalid flag. Starting with a flag raised tests
        // both directions: the call may neither clear it nor add others, such as the inexact flag
        // its own arithmetic raises.
        const uint32_t word = (saved & ~0xC0009Fu) | mode | 0x01u;  // invalid flag raised
        set_fpscr(word);
        const int round_before = fegetround();
        Compute1PortTerms(m1.data(), m2.data(), m3.data(), g1.data(), g2.data(), g3.data(), 0, 4);
        EXPECT_EQ(fegetround(), round_before);
        EXPECT_EQ(fetestexcept(FE_ALL_EXCEPT), FE_INVALID);
        EXPECT_EQ(get_fpscr(), word);
    }
    // The control word belongs to the thread, so without this the tests that run later would
    // compute with the last rounding mode set in the loop.
    set_fpscr(saved);
}

TEST(Correct1Port, RangesAndRefusals) {
    const auto a = raw({0.1, 0.2, 0.3});
    std::vector<double> out(6, 7.0);
    EXPECT_EQ(Correct1Port(a.data(), a.data(), a.data(), a.data(), out.data(), 2, 2), 0);
    EXPECT_EQ(Correct1Port(a.data(), a.data(), a.data(), a.data(), out.data(), 3, 1), -2);
    // Unlike a reversed range, which returns a negative count, a null array or a negative start
    // returns 0. The output check after these calls covers all five: none of them may touch the
    // array.
    EXPECT_EQ(Correct1Port(nullptr, a.data(), a.data(), a.data(), out.data(), 0, 3), 0);
    EXPECT_EQ(Correct1Port(a.data(), a.data(), a.data(), a.data(), nullptr, 0, 3), 0);
    EXPECT_EQ(Correct1Port(a.data(), a.data(), a.data(), a.data(), out.data(), -1, 3), 0);
    EXPECT_EQ(out, std::vector<double>(6, 7.0));
    auto t = raw({2.0, 0.0});
    // One missing reading array stops the whole computation. The first two arguments are the same
    // array, and its 2.0 has to stay, since the terms would otherwise be written over it.
    Compute1PortTerms(t.data(), t.data(), nullptr, a.data(), a.data(), a.data(), 0, 1);
    EXPECT_EQ(at(t, 0), cd(2.0));
}

// An empty or reversed range returns end - start, formed in 64 bits and
// clamped at INT32_MIN: never a positive count for nothing done, nothing
// written.  The same for the three correction calls.
struct Range {
    int32_t start, end, want;
};

class EmptyRange : public ::testing::TestWithParam<Range> {};

// All inputs point at one valid array, so that no null check can decide the result before the
// range does. The three points it holds would not cover these ranges, so the calls must return
// before reading or writing an element.
TEST_P(EmptyRange, EveryCorrectionReturnsAClampedNonPositiveCount) {
    const Range &r = GetParam();
    const auto a = raw({0.1, 0.2, 0.3});
    std::vector<double> o1(6, 7.0), o2(6, 7.0), o3(6, 7.0), o4(6, 7.0);
    const double *p = a.data();
    EXPECT_EQ(Correct1Port(p, p, p, p, o1.data(), r.start, r.end), r.want);
    EXPECT_EQ(ApplyEnhancedResponse(p, p, p, p, p, p, p, o1.data(), o2.data(), r.start, r.end, 1), r.want);
    EXPECT_EQ(Correct2Port(p, p, p, p, p, p, p, p, p, p, p, p, p, p, p, p, o1.data(), o2.data(), o3.data(), o4.data(),
                           r.start, r.end),
              r.want);
    for (const auto *o : {&o1, &o2, &o3, &o4}) EXPECT_EQ(*o, std::vector<double>(6, 7.0));
}

// The last three cases sit around the clamp: INT32_MIN - INT32_MAX is -4294967295 and is clamped,
// 0 - INT32_MAX fits as it is, and -1 - INT32_MAX is exactly INT32_MIN. In 32 bits INT32_MIN - 1
// would wrap to 2147483647 and look like a large count of corrected points.
INSTANTIATE_TEST_SUITE_P(Correction, EmptyRange,
                         ::testing::Values(Range{2, 2, 0}, Range{3, 1, -2}, Range{1, INT32_MIN, INT32_MIN},
                                           Range{INT32_MAX, INT32_MIN, INT32_MIN}, Range{INT32_MAX, 0, -INT32_MAX},
                                           Range{INT32_MAX, -1, INT32_MIN}));

TEST(Correct1Port, ZeroDivisorGivesNaNAtThatPointOnly) {
    // Point 0: d e11 + e10e01 = 1 * (-1) + 1 = 0.
    const auto e00 = raw({0.0, 0.0}), e11 = raw({-1.0, 0.0}), tr = raw({1.0, 1.0});
    // Point 1 has e11 = 0 and tracking 1, so its result is 0.5 / (0.5 * 0 + 1) = 0.5 without
    // rounding.
    const auto m = raw({1.0, 0.5});
    std::vector<double> out(4);
    Correct1Port(e00.data(), e11.data(), tr.data(), m.data(), out.data(), 0, 2);
    EXPECT_TRUE(vnat::is_nan(at(out, 0)));
    EXPECT_EQ(at(out, 1), cd(0.5));
}

// A reciprocal device with matched output (S22 = 0): the enhanced response
// recovers S11 and S21 exactly, with the load-match term for S11 when the
// load is not matched, and without it when it is.
struct EnhancedData {
    int n = 12;
    std::vector<cd> e00, e11, e10e01, e22, tt, s11, s21, m11, m21;
    EnhancedData(unsigned seed, bool matched_load) {
        std::mt19937 gen(seed);
        e00 = vnat::random_cx(n, gen, 0.1);
        e11 = vnat::random_cx(n, gen, 0.2);
        e10e01 = vnat::random_cx(n, gen, 0.3);
        tt = vnat::random_cx(n, gen, 0.3);
        // A scale of 0 makes every load match exactly zero, so the input reflection below equals
        // S11 and the load-match term has nothing to remove.
        e22 = vnat::random_cx(n, gen, matched_load ? 0.0 : 0.2);
        s11 = vnat::random_cx(n, gen, 0.8);
        s21 = vnat::random_cx(n, gen, 0.8);
        for (int i = 0; i < n; ++i) {
            e10e01[i] += 0.9;
            tt[i] += 0.9;
            // The general input reflection is S11 + S12 S21 e22 / (1 - S22 e22); S22 = 0 and S12 =
            // S21 reduce it to this. The way back is a one-port correction of m11 to gin, then S21
            // = m21 (1 - e11 gin) / tt, then S11 = gin - S21^2 e22. S21 therefore has to be known
            // before S11 can be finished.
            const cd gin = s11[i] + s21[i] * s21[i] * e22[i];
            m11.push_back(reading(e00[i], e11[i], e10e01[i], gin));
            m21.push_back(tt[i] * s21[i] / (1.0 - e11[i] * gin));
        }
    }
};

TEST(ApplyEnhancedResponse, RecoversMatchedDevice) {
    for (bool matched : {true, false}) {
        const EnhancedData d(5, matched);
        const auto e00 = raw(d.e00), e11 = raw(d.e11), tr = raw(d.e10e01), lm = raw(d.e22), tt = raw(d.tt),
                   m11 = raw(d.m11), m21 = raw(d.m21);
        std::vector<double> c11(2 * d.n), c21(2 * d.n);
        EXPECT_EQ(ApplyEnhancedResponse(e00.data(), e11.data(), tr.data(), lm.data(), tt.data(), m11.data(), m21.data(),
                                        c11.data(), c21.data(), 0, d.n, matched ? 0 : 1),
                  d.n);
        for (int i = 0; i < d.n; ++i) {
            vnat::expect_near(at(c11, i), d.s11[i], 1e-12, "s11", i);
            vnat::expect_near(at(c21, i), d.s21[i], 1e-12, "s21", i);
        }
    }
}

// Outputs written over inputs give the same results.
TEST(ApplyEnhancedResponse, OutputsMayShareStorageWithInputs) {
    const EnhancedData d(6, false);
    const auto e00 = raw(d.e00), e11 = raw(d.e11), tr = raw(d.e10e01), lm = raw(d.e22), tt = raw(d.tt),
               m11 = raw(d.m11), m21 = raw(d.m21);
    std::vector<double> c11(2 * d.n), c21(2 * d.n);
    ApplyEnhancedResponse(e00.data(), e11.data(), tr.data(), lm.data(), tt.data(), m11.data(), m21.data(), c11.data(),
                          c21.data(), 0, d.n, 1);
    // corrected S21 over the directivity, corrected S11 over measured S21.
    auto dir = e00, meas21 = m21;
    // The measured S21 is needed for the load-match part of S11, and the directivity for both
    // results. With the outputs laid over these two arrays, each point's inputs must be read
    // before either of its results is stored.
    ApplyEnhancedResponse(dir.data(), e11.data(), tr.data(), lm.data(), tt.data(), m11.data(), meas21.data(),
                          meas21.data(), dir.data(), 0, d.n, 1);
    EXPECT_EQ(meas21, c11);
    EXPECT_EQ(dir, c21);
}

TEST(ApplyEnhancedResponse, OptionalOutputsAndZeroTransmission) {
    const EnhancedData d(7, false);
    const auto e00 = raw(d.e00), e11 = raw(d.e11), tr = raw(d.e10e01), lm = raw(d.e22), tt = raw(d.tt),
               m11 = raw(d.m11);
    const std::vector<double> zero(2 * d.n, 0.0);
    // With both outputs null the call still succeeds and returns the range length, 9 - 3 = 6.
    EXPECT_EQ(ApplyEnhancedResponse(e00.data(), e11.data(), tr.data(), lm.data(), tt.data(), m11.data(), zero.data(),
                                    nullptr, nullptr, 3, 9, 1),
              6);
    std::vector<double> with(2 * d.n), plain(2 * d.n);
    ApplyEnhancedResponse(e00.data(), e11.data(), tr.data(), lm.data(), tt.data(), m11.data(), zero.data(), with.data(),
                          nullptr, 0, d.n, 1);
    // A measured S21 of zero gives a corrected S21 of zero, so the term S21^2 e22 vanishes and the
    // enhanced response must equal the plain one-port correction, even with the load-match flag
    // set.
    Correct1Port(e00.data(), e11.data(), tr.data(), m11.data(), plain.data(), 0, d.n);
    EXPECT_EQ(with, plain);
    // No load-match array is needed without the load-match correction.
    EXPECT_EQ(ApplyEnhancedResponse(e00.data(), e11.data(), tr.data(), nullptr, tt.data(), m11.data(), zero.data(),
                                    with.data(), nullptr, 0, d.n, 0),
              d.n);
    // The same null load match that was accepted with flag 0 is refused with flag 1, because the
    // term now needs it. The refusal returns 0, as does the negative start in the next call.
    EXPECT_EQ(ApplyEnhancedResponse(e00.data(), e11.data(), tr.data(), nullptr, tt.data(), m11.data(), zero.data(),
                                    with.data(), nullptr, 0, d.n, 1),
              0);
    EXPECT_EQ(ApplyEnhancedResponse(e00.data(), e11.data(), tr.data(), lm.data(), tt.data(), m11.data(), zero.data(),
                                    with.data(), nullptr, -2, d.n, 1),
              0);
}

}  // namespace
