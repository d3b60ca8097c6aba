// Kernel-table interpolation: impulse responses against the table, output
// counts and timing, streaming in blocks, and the failure cases.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "dsp/verira.h"
#include "support/vec_util.h"
#include "test_rsmp_util.h"

namespace {

using rsmpt::block_plan;
using rsmpt::cnoise;
using rsmpt::noise;
using vt::Vec;

void make_table(dsp_vec *tab, int kind, int points) {
    tab->points = points;
    ASSERT_EQ(dspc_rsmp(tab, kind), 0);
}

TEST(RsmpImpulse, EqualsTabulatedKernel) {
    // Step 1/P walks every table phase: output i (at position i/P - S/2) of
    // an impulse at input k weights it by K(k - position), the table value
    // at n/2 + (S/2 + k) P - i, exactly, in both modes.  The window of S
    // samples covers distances -S/2 .. below +S/2, so table value n - 1
    // (K(+S/2)) is never used.
    Vec tab;
    make_table(tab, 4, 13314);
    const int n = 13314, S = 13, P = 1024, k = 10;
    std::vector<double> x(40, 0.0);
    x[k] = 1.0;
    Vec in, out;
    vt::set_real(in, x);
    for (int mode : {0, 1}) {
        out->points = 40 * P;
        ASSERT_EQ(dspd_rsmp(in, out, mode, tab, 1.0 / P, nullptr), 0);
        const int centre = (2 * k + S) * P / 2;  // (S/2 + k) P
        int checked = 0;
        for (int i = 0; i < out->points; ++i) {
            const int idx = n / 2 + centre - i;
            const double want = (idx >= 1 && idx <= n - 2) ? tab->data[idx] : 0.0;
            ASSERT_EQ(out->data[i], want) << "mode " << mode << " i " << i;
            checked += idx >= 1 && idx <= n - 2;
        }
        EXPECT_GE(checked, n - 2);
    }
}

TEST(RsmpImpulse, Kind0PeakAtHalfSpanDelay) {
    Vec tab, in, out;
    make_table(tab, 0, 8194);
    std::vector<double> x(30, 0.0);
    x[10] = 1.0;
    vt::set_real(in, x);
    out->points = 100;
    ASSERT_EQ(dspd_rsmp(in, out, 0, tab, 1.0, nullptr), 0);
    int peak = 0;
    for (int i = 1; i < out->points; ++i)
        if (out->data[i] > out->data[peak]) peak = i;
    EXPECT_EQ(peak, 14);
}

// Every output against the kernel evaluated by distance: output i sits at
// p = i step - S/2, and input k is weighted by the table read at the real
// index n/2 + (k - p) P for every k with -S/2 <= k - p < S/2: its lower
// value in mode 0, the straight line between its two neighbours in mode 1.
struct ByDistanceCase {
    int kind, points, mode;
    double step;
};

class RsmpByDistance : public ::testing::TestWithParam<ByDistanceCase> {};

TEST_P(RsmpByDistance, EqualsKernelAtEachDistance) {
    const ByDistanceCase &bc = GetParam();
    Vec tab, in, out;
    make_table(tab, bc.kind, bc.points);
    const int n = bc.points, S = static_cast<int>(tab->data[0]), P = (n - 2) / S, N = 300;
    const auto x = noise(N, 40 + bc.kind);
    vt::set_real(in, x);
    out->points = static_cast<int>(N / bc.step) + 10;
    ASSERT_EQ(dspd_rsmp(in, out, bc.mode, tab, bc.step, nullptr), 0);
    ASSERT_EQ(out->points, static_cast<int>(std::floor(N / bc.step)) + 1);
    for (int i = 0; i < out->points; ++i) {
        const long double p = static_cast<long double>(i) * bc.step - S / 2.0L;
        long double want = 0.0L;
        for (int k = 0; k < N; ++k) {
            const long double a = k - p;
            if (a < -S / 2.0L || a >= S / 2.0L) continue;
            const long double idx = n / 2 + a * P;
            const int lo = static_cast<int>(std::floor(idx));
            const long double fr = idx - lo;
            long double w = tab->data[lo];
            if (bc.mode == 1 && fr > 0.0L) w += (static_cast<long double>(tab->data[lo + 1]) - tab->data[lo]) * fr;
            want += w * x[k];
        }
        ASSERT_NEAR(out->data[i], static_cast<double>(want), 1e-12) << "i " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, RsmpByDistance,
                         ::testing::Values(ByDistanceCase{4, 13314, 1, 0.3711}, ByDistanceCase{4, 13314, 0, 0.3711},
                                           ByDistanceCase{1, 13314, 1, 1.7377}, ByDistanceCase{3, 10242, 1, 0.9123},
                                           ByDistanceCase{0, 8194, 0, 2.4101}, ByDistanceCase{2, 2050, 1, 0.0731}));

struct CountCase {
    double step;
    int expect;  // outputs of 60 inputs from a fresh history
};

class RsmpCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(RsmpCount, OutputCountAndDelta) {
    const CountCase &cc = GetParam();
    Vec tab, in, out, hist;
    make_table(tab, 2, 2050);
    vt::set_real(in, noise(60, 3), 0.5);
    out->points = 1000;
    ASSERT_EQ(dspd_rsmp(in, out, 1, tab, cc.step, hist), 0);
    EXPECT_EQ(out->points, cc.expect);
    EXPECT_EQ(out->delta, 0.5 * cc.step);
    EXPECT_EQ(hist->points, 10);
    EXPECT_EQ(hist->delta, 0.5);
    EXPECT_EQ(hist->data[9], 60.0);  // every input consumed
    // The request caps the count; the consumed count then stops short.
    out->points = 5;
    ASSERT_EQ(dspd_rsmp(in, out, 1, tab, cc.step, nullptr), 0);
    EXPECT_EQ(out->points, std::min(5, cc.expect));
    // A request far beyond what the block gives: the same outputs, and the
    // output grows only to about their number.
    Vec ref, big;
    ref->points = 1000;
    ASSERT_EQ(dspd_rsmp(in, ref, 1, tab, cc.step, nullptr), 0);
    big->points = INT32_MAX;
    ASSERT_EQ(dspd_rsmp(in, big, 1, tab, cc.step, nullptr), 0);
    EXPECT_EQ(vt::real_of(big), vt::real_of(ref));
    EXPECT_LE(big->capacity, cc.expect + 2);
}

// An allocator that refuses blocks above 1 MB, like a process under a
// memory limit.
int small_alloc(dsp_vec *v) {
    if (v->capacity > 0) std::free(v->data);
    const size_t need = static_cast<size_t>(v->points) * (v->complex ? 2 : 1);
    v->data =
        need > (size_t{1} << 17) ? nullptr : static_cast<double *>(std::malloc((need ? need : 1) * sizeof(double)));
    return 0;
}

// The output is sized from what the input can give (the position, the step
// and the input count), not from the request: under a memory limit a huge
// request still succeeds, from a fresh history and from one in progress.
TEST(RsmpCount, HugeRequestUnderAMemoryLimit) {
    dsp_alloc_hook old = nullptr;
    dsp_lib_alloc(small_alloc, &old);
    Vec in, out, hist, ref, ref_hist;
    vt::set_real(in, noise(40, 9));
    for (int block = 0; block < 2; ++block) {
        ref->points = 100;
        ASSERT_EQ(dspd_rsmp2(in, ref, 1, 2, 1.0, ref_hist), 0);
        out->points = INT32_MAX;
        ASSERT_EQ(dspd_rsmp2(in, out, 1, 2, 1.0, hist), 0) << "block " << block;
        EXPECT_EQ(vt::real_of(out), vt::real_of(ref)) << "block " << block;
        EXPECT_EQ(vt::real_of(hist), vt::real_of(ref_hist)) << "block " << block;
    }
    EXPECT_EQ(ref->points, 40);  // 41 from a fresh history, then one per input
    dsp_lib_alloc(old, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Steps, RsmpCount,
                         ::testing::Values(CountCase{1.0, 61}, CountCase{0.5, 121}, CountCase{2.0, 31},
                                           CountCase{0.75, 81}, CountCase{1.5, 41}, CountCase{3.0, 21},
                                           CountCase{7.5, 9}, CountCase{1e6, 1}, CountCase{0.1, 601},
                                           CountCase{0.07, 858}));

// The timing rule against an analytic signal: a slow sine sampled at
// position i * step - S/2 (kind 3's gain is 0.999197 at zero frequency).
TEST(RsmpTiming, SineAtNewInstants) {
    Vec tab, in, out;
    make_table(tab, 3, 10242);
    const double f = 0.01;  // cycles per input sample
    std::vector<double> x(400);
    for (int i = 0; i < 400; ++i) x[i] = std::sin(2 * M_PI * f * i);
    vt::set_real(in, x);
    const double step = 0.7;
    out->points = 1000;
    ASSERT_EQ(dspd_rsmp(in, out, 1, tab, step, nullptr), 0);
    for (int i = 20; i < out->points - 20; ++i) {
        const double pos = i * step - 5.0;
        ASSERT_NEAR(out->data[i], 0.999197 * std::sin(2 * M_PI * f * pos), 2e-3) << i;
    }
}

// Splitting the stream: each block asks for every output it can give, so
// the history carries everything and the outputs concatenate.
struct SplitCase {
    std::string name;
    int mode;
    bool complex;
    double step;
    double tol;  // 0: bit-exact (steps with short binary fractions)
};

class RsmpSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(RsmpSplit, BlocksEqualOneCall) {
    const SplitCase &sc = GetParam();
    Vec tab;
    make_table(tab, 4, 13314);
    const int total = 1000;
    Vec whole, ref;
    if (sc.complex)
        vt::set_cplx(whole, cnoise(total, 5));
    else
        vt::set_real(whole, noise(total, 5));
    Vec h0;
    ref->points = 100000;
    ASSERT_EQ(dspd_rsmp(whole, ref, sc.mode, tab, sc.step, h0), 0);
    const auto want = vt::cplx_of(ref);
    ASSERT_GT(want.size(), 100u);

    for (int which = 0; which < 4; ++which) {
        Vec hist, blk, out;
        std::vector<std::complex<double>> got;
        int at = 0;
        for (int len : block_plan(which, total, 60)) {
            ASSERT_EQ(dspu_subvec(whole, blk, at, len), 0);
            at += len;
            out->points = static_cast<int>(len / sc.step) + 2;
            ASSERT_EQ(dspd_rsmp(blk, out, sc.mode, tab, sc.step, hist), 0);
            ASSERT_EQ(hist->data[(13 + 1) * (sc.complex ? 2 : 1)], len);  // all consumed
            const auto part = vt::cplx_of(out);
            got.insert(got.end(), part.begin(), part.end());
        }
        ASSERT_EQ(got.size(), want.size()) << "plan " << which;
        for (size_t i = 0; i < want.size(); ++i) {
            if (sc.tol == 0.0) {
                ASSERT_EQ(got[i], want[i]) << "plan " << which << " i " << i;
            } else {
                ASSERT_NEAR(std::abs(got[i] - want[i]), 0.0, sc.tol) << "plan " << which << " i " << i;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, RsmpSplit,
                         ::testing::Values(SplitCase{"RealNearest", 0, false, 0.75, 0.0},
                                           SplitCase{"RealLinear", 1, false, 2.5, 0.0},
                                           SplitCase{"ComplexLinear", 1, true, 0.625, 0.0},
                                           SplitCase{"RealAudioRatio", 1, false, 44100.0 / 48000.0, 1e-12},
                                           SplitCase{"ComplexThird", 1, true, 1.0 / 3.0, 1e-12}),
                         [](const ::testing::TestParamInfo<SplitCase> &i) { return i.param.name; });

TEST(RsmpStream, UnconsumedTailPresentedAgain) {
    // Ask for few outputs per call; the samples from the consumed count on
    // go in front of the next block.
    Vec tab, whole, ref;
    make_table(tab, 1, 13314);
    const auto x = noise(500, 9);
    vt::set_real(whole, x);
    ref->points = 10000;
    ASSERT_EQ(dspd_rsmp(whole, ref, 1, tab, 0.8, nullptr), 0);
    const auto want = vt::real_of(ref);

    Vec hist, blk, out;
    std::vector<double> pending, got;
    size_t next = 0;
    std::mt19937 g(4);
    std::uniform_int_distribution<int> take(0, 40), ask(0, 30);
    while (got.size() < want.size()) {
        const size_t add = std::min<size_t>(take(g), x.size() - next);
        pending.insert(pending.end(), x.begin() + next, x.begin() + next + add);
        next += add;
        vt::set_real(blk, pending);
        out->points = ask(g);
        ASSERT_EQ(dspd_rsmp(blk, out, 1, tab, 0.8, hist), 0);
        const auto part = vt::real_of(out);
        got.insert(got.end(), part.begin(), part.end());
        const int used = static_cast<int>(hist->data[14]);
        ASSERT_GE(used, 0);
        ASSERT_LE(used, static_cast<int>(pending.size()));
        pending.erase(pending.begin(), pending.begin() + used);
        if (next == x.size() && out->points == 0) break;
    }
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) ASSERT_NEAR(got[i], want[i], 1e-13) << i;
}

TEST(RsmpStream, PositionRoundedToMinusOneContinues) {
    // t = -1/16 + 2^-57 plus the step 1/16 is 2^-57; bringing that into
    // (-1, 0] rounds to exactly -1 (the last table phase of the next window).
    // The stream stores that position and must go on from it as one call does.
    Vec tab, in, hist, ref, out, rest;
    make_table(tab, 2, 2050);
    const auto x = noise(40, 12);
    vt::set_real(in, x);
    const double step = 0.0625, t0 = -0.0625 + std::ldexp(1.0, -57);
    std::vector<double> start(10, 0.0);
    start[8] = t0;
    vt::set_real(hist, start);
    ref->points = 3;
    ASSERT_EQ(dspd_rsmp(in, ref, 1, tab, step, hist), 0);
    ASSERT_EQ(ref->points, 3);

    vt::set_real(hist, start);
    out->points = 1;
    ASSERT_EQ(dspd_rsmp(in, out, 1, tab, step, hist), 0);
    ASSERT_EQ(out->points, 1);
    EXPECT_EQ(out->data[0], ref->data[0]);
    EXPECT_EQ(hist->data[8], -1.0);
    const int used = static_cast<int>(hist->data[9]);
    ASSERT_EQ(dspu_subvec(in, rest, used, 40 - used), 0);
    out->points = 2;
    ASSERT_EQ(dspd_rsmp(rest, out, 1, tab, step, hist), 0);
    ASSERT_EQ(out->points, 2);
    EXPECT_EQ(out->data[0], ref->data[1]);
    EXPECT_EQ(out->data[1], ref->data[2]);
}

TEST(RsmpShape, ComplexIsTwoRealRuns) {
    Vec tab, re, im, cx, ore, oim, ocx;
    make_table(tab, 3, 10242);
    const auto z = cnoise(200, 21);
    std::vector<double> a, b;
    for (const auto &v : z) {
        a.push_back(v.real());
        b.push_back(v.imag());
    }
    vt::set_real(re, a);
    vt::set_real(im, b);
    vt::set_cplx(cx, z);
    for (dsp_vec *o : {ore.get(), oim.get(), ocx.get()}) o->points = 1000;
    ASSERT_EQ(dspd_rsmp(re, ore, 1, tab, 0.9, nullptr), 0);
    ASSERT_EQ(dspd_rsmp(im, oim, 1, tab, 0.9, nullptr), 0);
    ASSERT_EQ(dspd_rsmp(cx, ocx, 1, tab, 0.9, nullptr), 0);
    ASSERT_EQ(ocx->complex, 1);
    ASSERT_EQ(ocx->points, ore->points);
    for (int i = 0; i < ocx->points; ++i) {
        ASSERT_EQ(ocx->data[2 * i], ore->data[i]);
        ASSERT_EQ(ocx->data[2 * i + 1], oim->data[i]);
    }
}

TEST(RsmpShape, InPlaceAndTailUntouched) {
    Vec tab, in, out, same;
    make_table(tab, 2, 2050);
    const auto x = noise(100, 2);
    vt::set_real(in, x);
    out->points = 150;
    ASSERT_EQ(dspd_rsmp(in, out, 1, tab, 0.75, nullptr), 0);
    // The same record as input and output (asking for its 100 points): the
    // result goes through a substitute.
    vt::set_real(same, x);
    ASSERT_EQ(dspd_rsmp(same, same, 1, tab, 0.75, nullptr), 0);
    EXPECT_EQ(vt::real_of(same), std::vector<double>(out->data, out->data + 100));

    // Tail check: the output's capacity past the produced count stays put.
    Vec big;
    big->points = 400;
    ASSERT_EQ(dsp_alloc(big), 0);
    for (int i = 0; i < 400; ++i) big->data[i] = -777.0;
    big->points = 90;
    ASSERT_EQ(dspd_rsmp(in, big, 1, tab, 0.75, nullptr), 0);
    EXPECT_EQ(big->points, 90);
    for (int i = 90; i < 400; ++i) ASSERT_EQ(big->data[i], -777.0) << i;
}

TEST(RsmpShape, OneCallFormMatchesTableAndCopiesShortTable) {
    Vec tab, in, a, b;
    make_table(tab, 0, 8194);
    vt::set_real(in, noise(80, 8), 2.0);
    a->points = b->points = 200;
    ASSERT_EQ(dspd_rsmp(in, a, 0, tab, 1.25, nullptr), 0);
    ASSERT_EQ(dspd_rsmp2(in, b, 0, 0, 1.25, nullptr), 0);
    EXPECT_EQ(vt::real_of(a), vt::real_of(b));
    EXPECT_EQ(b->delta, 2.5);
    EXPECT_EQ(dspd_rsmp2(in, b, 0, 5, 1.0, nullptr), -1);
    EXPECT_EQ(dspd_rsmp2(in, b, 2, 0, 1.0, nullptr), -1);

    // A table of fewer than 2 points copies the input and keeps the history.
    Vec one, hist;
    vt::set_real(one, {8.0});
    vt::set_real(hist, {5.0});
    b->points = 3;
    ASSERT_EQ(dspd_rsmp(in, b, 0, one, 0.5, hist), 0);
    EXPECT_EQ(vt::real_of(b), vt::real_of(in));
    EXPECT_EQ(b->delta, 2.0);
    EXPECT_EQ(vt::real_of(hist), (std::vector<double>{5.0}));
}

TEST(RsmpShape, ZeroRequestProducesNothing) {
    Vec tab, in, out, hist;
    make_table(tab, 2, 2050);
    vt::set_real(in, noise(50, 1));
    for (int want : {0, -3}) {
        out->points = want;
        ASSERT_EQ(dspd_rsmp(in, out, 1, tab, 1.0, hist), 0);
        EXPECT_EQ(out->points, 0);
        EXPECT_EQ(hist->data[9], 0.0);  // nothing consumed
    }
}

TEST(RsmpErrors, RejectedArguments) {
    Vec tab, in, cin, out;
    make_table(tab, 2, 2050);
    vt::set_real(in, noise(20, 1));
    vt::set_cplx(cin, cnoise(20, 1));
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double step : {-1.0, nan, inf}) {
        out->points = 10;
        EXPECT_EQ(dspd_rsmp(in, out, 1, tab, step, nullptr), -1) << step;
    }
    out->points = 10;
    EXPECT_EQ(dspd_rsmp(cin, out, 0, tab, 1.0, nullptr), -1);
    EXPECT_EQ(dspd_rsmp(in, out, 2, tab, 1.0, nullptr), -1);
    EXPECT_EQ(dspd_rsmp(in, out, -1, tab, 1.0, nullptr), -1);

    Vec ctab;
    make_table(ctab, 2, 2050);
    ASSERT_EQ(dspi_rtoc(ctab), 0);
    EXPECT_EQ(dspd_rsmp(in, out, 1, ctab, 1.0, nullptr), -1);

    // Spans: below 1, above n - 2, not finite, not dividing n - 2.
    Vec bad;
    for (double span : {0.0, 0.4, 7.0, 1e300, inf, nan, 4.0}) {
        vt::set_real(bad, {span, 0.1, 0.2, 0.4, 0.2, 0.1, 0.0, 0.0});  // n = 8
        EXPECT_EQ(dspd_rsmp(in, out, 1, bad, 1.0, nullptr), -1) << span;
    }
    vt::set_real(bad, {6.0, 0.1, 0.2, 0.4, 0.2, 0.1, 0.0, 0.0});  // S = 6, P = 1
    EXPECT_EQ(dspd_rsmp(in, out, 1, bad, 1.0, nullptr), 0);

    // Stored positions: -1 or less, not finite.
    for (double t : {-1.0000000000000002, -5.0, nan, inf, -inf}) {
        Vec hist;
        hist->points = 10;
        ASSERT_EQ(dsp_alloc(hist), 0);
        for (int i = 0; i < 10; ++i) hist->data[i] = 0.0;
        hist->data[8] = t;
        out->points = 10;
        EXPECT_EQ(dspd_rsmp(in, out, 1, tab, 1.0, hist), -1) << t;
    }
}

TEST(RsmpErrors, HugeStepAndPositionDoNotHang) {
    Vec tab, in, out, hist;
    make_table(tab, 2, 2050);
    vt::set_real(in, noise(20, 1));
    out->points = 10;
    ASSERT_EQ(dspd_rsmp(in, out, 1, tab, 1e300, hist), 0);
    EXPECT_EQ(out->points, 1);
    EXPECT_EQ(hist->data[9], 20.0);
    EXPECT_GT(hist->data[8], 1e299);  // the stream stays far ahead
    out->points = 10;
    ASSERT_EQ(dspd_rsmp(in, out, 1, tab, 1e300, hist), 0);
    EXPECT_EQ(out->points, 0);
    // A large but representable stored position is worked off arithmetically.
    hist->data[8] = 25.5;
    out->points = 10;
    ASSERT_EQ(dspd_rsmp(in, out, 1, tab, 1.0, hist), 0);
    EXPECT_EQ(out->points, 0);
    EXPECT_EQ(hist->data[8], 5.5);
}

}  // namespace

namespace {

TEST(RsmpCache, TableRebuiltInPlaceIsSeen) {
    // Same record, same size, another kernel: the second run must use it.
    Vec tab, fresh, in, a, b;
    vt::set_real(in, noise(500, 31));
    make_table(tab, 1, 13314);
    a->points = 800;
    ASSERT_EQ(dspd_rsmp(in, a, 1, tab, 0.7, nullptr), 0);
    double *const storage = tab->data;
    make_table(tab, 4, 13314);
    ASSERT_EQ(tab->data, storage);
    a->points = 800;
    ASSERT_EQ(dspd_rsmp(in, a, 1, tab, 0.7, nullptr), 0);
    make_table(fresh, 4, 13314);
    b->points = 800;
    ASSERT_EQ(dspd_rsmp(in, b, 1, fresh, 0.7, nullptr), 0);
    EXPECT_EQ(vt::real_of(a), vt::real_of(b));
}

TEST(RsmpCache, ShortAndLongRequestsAgree) {
    // Short requests read the table directly, long ones a rearranged copy.
    Vec tab, in, a, b;
    make_table(tab, 3, 10242);
    vt::set_cplx(in, cnoise(300, 32));
    a->points = 1000;
    ASSERT_EQ(dspd_rsmp(in, a, 1, tab, 0.61, nullptr), 0);
    b->points = 20;
    ASSERT_EQ(dspd_rsmp(in, b, 1, tab, 0.61, nullptr), 0);
    const auto x = vt::cplx_of(a), y = vt::cplx_of(b);
    for (size_t i = 0; i < y.size(); ++i) ASSERT_EQ(x[i], y[i]) << i;
}

TEST(RsmpCache, OneCallFormSurvivesRelease) {
    Vec in, a, b;
    vt::set_real(in, noise(300, 33));
    a->points = b->points = 500;
    ASSERT_EQ(dspd_rsmp2(in, a, 1, 4, 0.8, nullptr), 0);
    ASSERT_EQ(dsp_free_internal(), 0);
    ASSERT_EQ(dspd_rsmp2(in, b, 1, 4, 0.8, nullptr), 0);
    EXPECT_EQ(vt::real_of(a), vt::real_of(b));
}

}  // namespace

namespace {

// Kind 4 behind the 23-tap equaliser (dspc_fir2 kind 100) passes tones up to
// 5/13 of the input rate within 0.2 %: the least-squares amplitude of the
// interpolated tone at an irregular step.
TEST(RsmpKernel4, FlatBehindEqualiser) {
    Vec tab, eq, x, y, z;
    make_table(tab, 4, 13314);
    ASSERT_EQ(dspc_fir2(eq, 100), 0);
    const int n = 6000;
    const double step = 0.371;
    for (double f : {0.01, 0.1, 0.2, 0.3, 5.0 / 13.0}) {
        std::vector<double> v(n);
        for (int i = 0; i < n; ++i) v[i] = std::cos(2 * M_PI * f * i);
        vt::set_real(x, v);
        ASSERT_EQ(dspd_sfir(x, y, eq, 1, 0, nullptr), 0);
        z->points = 2 * n;
        ASSERT_EQ(dspd_rsmp(y, z, 1, tab, step, nullptr), 0);
        // Fit a cos + b sin at the output instants, past the start-up.
        double cc = 0, ss = 0, cs = 0, yc = 0, ys = 0;
        for (int i = 200; i < z->points - 200; ++i) {
            const double ph = 2 * M_PI * f * (i * step - 6.5 - 11.0);
            const double c = std::cos(ph), s = std::sin(ph);
            cc += c * c;
            ss += s * s;
            cs += c * s;
            yc += z->data[i] * c;
            ys += z->data[i] * s;
        }
        const double det = cc * ss - cs * cs;
        const double a = (yc * ss - ys * cs) / det, b = (ys * cc - yc * cs) / det;
        EXPECT_NEAR(std::hypot(a, b), 1.0, 0.002) << "f " << f;
        EXPECT_NEAR(b, 0.0, 0.002) << "f " << f;  // and no phase error
    }
}

}  // namespace
