// The multi-stage resampler objects: the split of the ratio, object
// lifecycles and state sizing, start-up discards, timing of a resampled sine
// against the analytic one, streaming in blocks and state reuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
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

using rsmpt::noise;
using vt::Vec;

// Owned coefficient and state objects for a test.
struct Coef {
    dsph_rsmp_coef c;
    Coef() { dsph_rsmp_coef_init(&c); }
    ~Coef() { dsph_rsmp_coef_destroy(&c); }
    // Lets a test write &c where the library wants a pointer to the plain struct; its fields are
    // then read as c.c.
    dsph_rsmp_coef *operator&() { return &c; }
};
// Starts as an initialised but unsized state with nothing pending. It therefore discards no
// outputs until dsph_rsmp_state_reset arms it.
struct State {
    dsph_rsmp_state s;
    State() { dsph_rsmp_state_init(&s); }
    ~State() { dsph_rsmp_state_destroy(&s); }
    dsph_rsmp_state *operator&() { return &s; }
};

// Makes a usable coefficient object: alloc fills the filter and kernel tables, setup splits the
// ratio. The last argument of both calls is reserved and has to be 0. A failed ASSERT here leaves
// only this helper, not the calling test.
void ready(dsph_rsmp_coef *c, double ratio, int force = 0) {
    ASSERT_EQ(dsph_rsmp_coef_alloc(c, 0), 0);
    ASSERT_EQ(dsph_rsmp_coef_setup(c, ratio, force, 0), 0);
}

// ---- Ratio split ----------------------------------------------------------

struct SplitCase {
    // A ratio of 1 or more is halved until the rest lies in [1, 2): 3 becomes one stage and 1.5, 8
    // becomes three stages and 1. Ratios below 1 get no stage, and zero, negative, NaN or infinite
    // ones fall back to 1.
    std::string name;
    double ratio;
    int force;
    int stages;
    double rest;
    int stage_discard;
    // The finite values listed for a rest in use fit ceil(19 + 35 / rest): 54 at 1, 43 at 1.5, 89
    // at 0.5. It is 0 when the fractional stage is skipped, and a tiny ratio saturates at INT_MAX.
    int fraction_discard;
};

class RsmpCoefSetup : public ::testing::TestWithParam<SplitCase> {};

TEST_P(RsmpCoefSetup, SplitsRatio) {
    const SplitCase &sc = GetParam();
    Coef c;
    ASSERT_EQ(dsph_rsmp_coef_setup(&c, sc.ratio, sc.force, 0), 0);
    EXPECT_EQ(c.c.stages, sc.stages);
    // Exact comparison is right because halving a double only changes its exponent, even over the
    // 1000 stages of the largest case.
    EXPECT_EQ(c.c.ratio, sc.rest);
    EXPECT_EQ(c.c.force_fractional, sc.force);
    EXPECT_EQ(c.c.stage_discard, sc.stage_discard);
    EXPECT_EQ(c.c.fraction_discard, sc.fraction_discard);
}

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Ratios, RsmpCoefSetup,
    ::testing::Values(SplitCase{"Three", 3.0, 0, 1, 1.5, 33, 43}, SplitCase{"Eight", 8.0, 0, 3, 1.0, 33, 0},
                      SplitCase{"Half", 0.5, 0, 0, 0.5, 0, 89}, SplitCase{"One", 1.0, 0, 0, 1.0, 0, 0},
                      SplitCase{"OneForced", 1.0, 1, 0, 1.0, 0, 54}, SplitCase{"Four", 4.0, 0, 2, 1.0, 33, 0},
                      SplitCase{"EightForced", 8.0, 1, 3, 1.0, 33, 54},
                      SplitCase{"Audio", 48000.0 / 44100.0, 0, 0, 48000.0 / 44100.0, 0, 52},
                      SplitCase{"Zero", 0.0, 0, 0, 1.0, 0, 0}, SplitCase{"Negative", -2.0, 0, 0, 1.0, 0, 0},
                      SplitCase{"NaN", kNaN, 0, 0, 1.0, 0, 0}, SplitCase{"Infinite", kInf, 0, 0, 1.0, 0, 0},
                      SplitCase{"Tiny", 1e-300, 0, 0, 1e-300, 0, INT_MAX},
                      SplitCase{"Huge", std::ldexp(1.5, 1000), 0, 1000, 1.5, 33, 43}),
    [](const ::testing::TestParamInfo<SplitCase> &i) { return i.param.name; });

TEST(RsmpCoef, ReservedArgumentsLeaveObjectUnchanged) {
    Coef c;
    ASSERT_EQ(dsph_rsmp_coef_setup(&c, 3.0, 0, 0), 0);
    // Every other argument differs from the first setup, so a partial update before the refusal
    // would show in the fields below.
    EXPECT_EQ(dsph_rsmp_coef_setup(&c, 8.0, 1, 1), -1);
    EXPECT_EQ(c.c.stages, 1);
    EXPECT_EQ(c.c.ratio, 1.5);
    EXPECT_EQ(c.c.force_fractional, 0);
    EXPECT_EQ(dsph_rsmp_coef_alloc(&c, 7), -1);
    // The object was never filled, so a refused alloc must leave its vectors empty.
    EXPECT_EQ(c.c.lowpass.points, 0);
    EXPECT_EQ(c.c.kernel.points, 0);
    EXPECT_EQ(c.c.kernel_mode, 0);
}

TEST(RsmpCoef, AllocFillsTablesAndDestroyEmpties) {
    Coef c;
    ASSERT_EQ(dsph_rsmp_coef_alloc(&c, 0), 0);
    Vec lp, eq, k;
    ASSERT_EQ(dspc_fir2(lp, 101), 0);
    ASSERT_EQ(dspc_fir2(eq, 100), 0);
    // The kernel's length is chosen by the caller through points before the table is generated.
    k->points = 13314;
    ASSERT_EQ(dspc_rsmp(k, 4), 0);
    EXPECT_EQ(vt::real_of(&c.c.lowpass), vt::real_of(lp));
    EXPECT_EQ(vt::real_of(&c.c.equalizer), vt::real_of(eq));
    EXPECT_EQ(vt::real_of(&c.c.kernel), vt::real_of(k));
    // Only half of each symmetric filter is stored. With the odd flag set, 20 points stand for 39
    // taps and 12 points for 23, which gives the history lengths 38 and 22 and the delays 19 and
    // 11 used further down.
    EXPECT_EQ(c.c.lowpass.points, 20);
    EXPECT_EQ(c.c.equalizer.points, 12);
    EXPECT_EQ(c.c.kernel.delta, 1.0);
    EXPECT_EQ(c.c.lowpass_odd, 1);
    EXPECT_EQ(c.c.equalizer_odd, 1);
    EXPECT_EQ(c.c.kernel_mode, 1);
    // Setup leaves the vectors alone and may be repeated.
    ASSERT_EQ(dsph_rsmp_coef_setup(&c, 3.0, 0, 0), 0);
    // Going from a ratio with an octave stage to one without must not touch the tables either.
    ASSERT_EQ(dsph_rsmp_coef_setup(&c, 0.5, 0, 0), 0);
    EXPECT_EQ(c.c.kernel.points, 13314);

    ASSERT_EQ(dsph_rsmp_coef_destroy(&c), 0);
    EXPECT_EQ(c.c.lowpass.data, nullptr);
    EXPECT_EQ(c.c.kernel.points, 0);
    // None of these fields is expected to be negative, so a zero sum means that each one was
    // cleared.
    EXPECT_EQ(c.c.lowpass_odd + c.c.equalizer_odd + c.c.kernel_mode + c.c.stages + c.c.force_fractional +
                  c.c.stage_discard + c.c.fraction_discard,
              0);
    EXPECT_EQ(c.c.ratio, 0.0);
}

TEST(RsmpCoef, NullObjectsAreIgnored) {
    EXPECT_EQ(dsph_rsmp_coef_init(nullptr), 0);
    EXPECT_EQ(dsph_rsmp_coef_destroy(nullptr), 0);
    EXPECT_EQ(dsph_rsmp_state_init(nullptr), 0);
    EXPECT_EQ(dsph_rsmp_state_destroy(nullptr), 0);
    Coef c;
    // A null state is accepted by the calls that size and arm it, even with a valid coefficient
    // object.
    EXPECT_EQ(dsph_rsmp_state_alloc(&c, nullptr, 1), 0);
    EXPECT_EQ(dsph_rsmp_state_reset(&c, nullptr), 0);
}

// ---- State sizing ---------------------------------------------------------

TEST(RsmpState, AllocSizesEveryHistoryAndKeepsValues) {
    Coef c;
    ready(&c, 5.0);  // two stages, rest 1.25
    State s;
    ASSERT_EQ(dsph_rsmp_state_alloc(&c, &s, 0), 0);
    ASSERT_EQ(s.s.stage_count, 2);
    for (int i = 0; i < 2; ++i) {
        // A filter of L taps needs L - 1 past samples: 39 - 1 = 38 for each octave stage's
        // low-pass.
        EXPECT_EQ(s.s.stage_fir[i].points, 38);
        // The decimator remembers a single number between blocks, its phase.
        EXPECT_EQ(s.s.stage_deci[i].points, 1);
        EXPECT_EQ(s.s.stage_fir[i].complex, 0);
    }
    EXPECT_EQ(s.s.equalizer_hist.points, 22);
    EXPECT_EQ(s.s.kernel_hist.points, 15);
    EXPECT_EQ(s.s.lowpass_hist.points, 38);
    EXPECT_EQ(s.s.deci_hist.points, 1);

    // Complex input keeps the values (x + 0i); back to real keeps real parts.
    s.s.stage_fir[1].data[3] = 2.5;
    s.s.kernel_hist.data[0] = -1.5;
    ASSERT_EQ(dsph_rsmp_state_alloc(&c, &s, 1), 0);
    EXPECT_EQ(s.s.stage_fir[1].complex, 1);
    EXPECT_EQ(s.s.stage_fir[1].points, 38);
    // Complex records interleave real and imaginary parts, so sample 3 moves from index 3 to
    // indices 6 and 7.
    EXPECT_EQ(s.s.stage_fir[1].data[6], 2.5);
    EXPECT_EQ(s.s.stage_fir[1].data[7], 0.0);
    EXPECT_EQ(s.s.deci_hist.complex, 1);
    // Index 1 is the imaginary part of sample 0; returning to real drops it and keeps the -1.5
    // beside it.
    s.s.kernel_hist.data[1] = 9.0;
    ASSERT_EQ(dsph_rsmp_state_alloc(&c, &s, 0), 0);
    EXPECT_EQ(s.s.kernel_hist.complex, 0);
    EXPECT_EQ(s.s.kernel_hist.data[0], -1.5);

    // A new stage count recreates the per-stage arrays with zero history.
    ASSERT_EQ(dsph_rsmp_coef_setup(&c, 9.0, 0, 0), 0);
    ASSERT_EQ(dsph_rsmp_state_alloc(&c, &s, 0), 0);
    ASSERT_EQ(s.s.stage_count, 3);
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 38; ++k) ASSERT_EQ(s.s.stage_fir[i].data[k], 0.0);
    // With no octave stage, the per-stage arrays are released and their pointers become null
    // instead of pointing at empty arrays.
    ASSERT_EQ(dsph_rsmp_coef_setup(&c, 1.5, 0, 0), 0);
    ASSERT_EQ(dsph_rsmp_state_alloc(&c, &s, 0), 0);
    EXPECT_EQ(s.s.stage_count, 0);
    EXPECT_EQ(s.s.stage_fir, nullptr);
    EXPECT_EQ(s.s.stage_deci, nullptr);

    ASSERT_EQ(dsph_rsmp_state_destroy(&s), 0);
    EXPECT_EQ(s.s.kernel_hist.points, 0);
    EXPECT_EQ(s.s.stage_pending + s.s.fraction_pending, 0);
}

TEST(RsmpState, EmptyKernelGivesEmptyKernelHistory) {
    Coef c;
    // Setup without alloc leaves the filters and kernel empty, so their histories have no past
    // samples to hold. The decimator's phase is needed regardless of the tables.
    ASSERT_EQ(dsph_rsmp_coef_setup(&c, 1.5, 0, 0), 0);
    State s;
    ASSERT_EQ(dsph_rsmp_state_alloc(&c, &s, 0), 0);
    EXPECT_EQ(s.s.kernel_hist.points, 0);
    EXPECT_EQ(s.s.equalizer_hist.points, 0);
    EXPECT_EQ(s.s.deci_hist.points, 1);
}

TEST(RsmpState, ResetZeroesAndArmsDiscards) {
    Coef c;
    ready(&c, 3.0);
    State s;
    ASSERT_EQ(dsph_rsmp_state_alloc(&c, &s, 1), 0);
    s.s.stage_fir[0].data[5] = 1.0;
    // The last double of the complex kernel history, 15 samples times 2, so a reset that cleared
    // only 15 doubles would be caught.
    s.s.kernel_hist.data[29] = 4.0;
    s.s.deci_hist.data[0] = 1.0;
    ASSERT_EQ(dsph_rsmp_state_reset(&c, &s), 0);
    // Both counters are loaded from the coefficient object's discard counts and then run down as
    // outputs are dropped.
    EXPECT_EQ(s.s.stage_pending, 33);
    EXPECT_EQ(s.s.fraction_pending, 43);
    EXPECT_EQ(s.s.stage_fir[0].data[5], 0.0);
    EXPECT_EQ(s.s.kernel_hist.data[29], 0.0);
    EXPECT_EQ(s.s.kernel_hist.points, 15);
    EXPECT_EQ(s.s.deci_hist.data[0], 0.0);
}

// ---- Conversion -----------------------------------------------------------

// One call on a fresh state (reset when `reset`), asking for `want`.
std::vector<std::complex<double>> convert(const dsph_rsmp_coef *c, const dsp_vec *in, int want, bool reset,
                                          bool use_state = true) {
    // A new state for each call, so one conversion cannot influence the next.
    State s;
    // Reset also sizes the histories, so no separate alloc call is needed before it.
    if (reset) dsph_rsmp_state_reset(c, &s);
    Vec out;
    // On entry points is the number of outputs wanted; on return it is the number produced, which
    // may be smaller.
    out->points = want;
    // EXPECT and not ASSERT, because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    EXPECT_EQ(dsph_rsmp(in, out, nullptr, c, use_state ? &s : nullptr), 0);
    return vt::cplx_of(out);
}

TEST(RsmpConvert, RatioOneIsCopyLimitedToRequest) {
    Coef c;
    ready(&c, 1.0);
    Vec in, out;
    const auto x = noise(50, 1);
    vt::set_real(in, x, 0.5);
    State s;
    ASSERT_EQ(dsph_rsmp_state_reset(&c, &s), 0);
    out->points = 30;
    ASSERT_EQ(dsph_rsmp(in, out, nullptr, &c, &s), 0);
    EXPECT_EQ(vt::real_of(out), std::vector<double>(x.begin(), x.begin() + 30));
    EXPECT_EQ(out->delta, 0.5);
    // Asking for more than the block holds gives its 50 samples. The copy takes no part in the
    // stream, so the second call starts again at sample 0.
    out->points = 80;
    ASSERT_EQ(dsph_rsmp(in, out, nullptr, &c, &s), 0);
    EXPECT_EQ(vt::real_of(out), x);
}

TEST(RsmpConvert, ZeroRequestGivesNothing) {
    for (double ratio : {1.0, 3.0, 0.5, 4.0}) {
        Coef c;
        ready(&c, ratio);
        Vec in, out;
        vt::set_real(in, noise(200, 2));
        // A negative request counts as zero. The four ratios take the copy, the mixed path, the
        // fractional stage alone and the octave stages alone.
        for (int want : {0, -5}) {
            out->points = want;
            ASSERT_EQ(dsph_rsmp(in, out, nullptr, &c, nullptr), 0);
            EXPECT_EQ(out->points, 0) << ratio;
        }
    }
}

// A reset state drops the start-up outputs: where the stream has a single
// drop point, the result is the stateless output shifted by the discard.
struct DiscardCase {
    std::string name;
    double ratio;
    int force;
    // Equals the one discard count that is not zero for the ratio: the octave stages' 33, or the
    // fractional stage's 54 or 66.
    int dropped;
};

class RsmpDiscard : public ::testing::TestWithParam<DiscardCase> {};

TEST_P(RsmpDiscard, ResetStateDropsStartUp) {
    const DiscardCase &dc = GetParam();
    Coef c;
    ready(&c, dc.ratio, dc.force);
    Vec in;
    vt::set_real(in, noise(800, 3));
    // The extra output keeps the request from cutting the result: at ratio 4 it asks for 201 while
    // 800 inputs give 200. A cut would break the size comparison below.
    const int want = static_cast<int>(800 / dc.ratio) + 1;
    const auto plain = convert(&c, in, want, false, false);
    const auto armed = convert(&c, in, want, true);
    const auto unarmed = convert(&c, in, want, false);
    EXPECT_EQ(unarmed, plain);  // a state never reset drops nothing
    // Keeps the unsigned subtraction in the next check from wrapping and makes sure that some
    // outputs remain to compare.
    ASSERT_GT(plain.size(), static_cast<size_t>(dc.dropped));
    ASSERT_EQ(armed.size(), plain.size() - dc.dropped);
    for (size_t i = 0; i < armed.size(); ++i) ASSERT_EQ(armed[i], plain[i + dc.dropped]) << i;
}

INSTANTIATE_TEST_SUITE_P(Paths, RsmpDiscard,
                         ::testing::Values(DiscardCase{"OctavesOnly", 4.0, 0, 33},
                                           DiscardCase{"ForcedAtOne", 1.0, 1, 54},
                                           DiscardCase{"Fraction", 0.75, 0, 66}),
                         [](const ::testing::TestParamInfo<DiscardCase> &i) { return i.param.name; });

TEST(RsmpConvert, ThreeDropsAtBothStagesAndScalesDelta) {
    Coef c;
    ready(&c, 3.0);
    Vec in, out;
    vt::set_real(in, noise(900, 4), 0.25);
    State s;
    ASSERT_EQ(dsph_rsmp_state_reset(&c, &s), 0);
    out->points = 301;
    ASSERT_EQ(dsph_rsmp(in, out, nullptr, &c, &s), 0);
    // The output spacing is the input spacing times the whole ratio, 0.25 * 3, although two stages
    // share the conversion.
    EXPECT_EQ(out->delta, 0.75);
    // The block is long enough to use up both discards in this single call.
    EXPECT_EQ(s.s.stage_pending, 0);
    EXPECT_EQ(s.s.fraction_pending, 0);
    // 450 after the octave stage, 33 dropped, 417 at 1.5 give 279 outputs
    // of the fractional stage, 43 dropped.
    EXPECT_EQ(out->points, 279 - 43);
}

// The group delay of the chain, in input samples, of output m: octave
// stages delay 19 samples at each stage's input rate and keep the even
// samples; the fractional stage (spacing D = 2^stages) delays 11 (equaliser)
// plus 6.5 (kernel) input samples and 19 kernel outputs (low-pass).
double instant_of(const dsph_rsmp_coef *c, int m) {
    const double d = std::ldexp(1.0, c->stages);
    double a = 0.0;  // time of the fractional stage's input sample 0
    // Stage i delays by 19 * 2^i input samples, and the sum over the stages is 19 * (D - 1). The
    // discard moves the start forward by 33 samples spaced D apart. One stage gives 66 - 19 = 47.
    if (c->stages > 0) a = c->stage_discard * d - 19.0 * (d - 1.0);
    // The fractional stage is bypassed here, so the outputs are simply D input samples apart.
    if (c->force_fractional == 0 && c->ratio == 1.0) return a + m * d;
    const double r = c->ratio;
    // The kernel runs at half the output step, so 19 of its outputs last 9.5 * r, and 17.5 is 11 +
    // 6.5. At ratio 3 the first output, after 43 discards, lies at 47 + (64.5 - 14.25 - 17.5) * 2
    // = 112.5 input samples.
    return a + ((m + c->fraction_discard) * r - 9.5 * r - 17.5) * d;
}

struct SineCase {
    std::string name;
    double ratio;
    bool complex;
};

class RsmpSine : public ::testing::TestWithParam<SineCase> {};

TEST_P(RsmpSine, MatchesAnalyticSineAfterDiscards) {
    const SineCase &sc = GetParam();
    Coef c;
    ready(&c, sc.ratio);
    const int n = 4000;
    // Well inside the pass band of the output rate.
    const double f = 0.04 * std::min(1.0, 1.0 / sc.ratio);
    Vec in;
    if (sc.complex) {
        std::vector<std::complex<double>> x(n);
        for (int i = 0; i < n; ++i) x[i] = std::polar(1.0, 2 * M_PI * f * i);
        vt::set_cplx(in, x);
    } else {
        std::vector<double> x(n);
        for (int i = 0; i < n; ++i) x[i] = std::sin(2 * M_PI * f * i);
        vt::set_real(in, x);
    }
    const auto y = convert(&c, in, static_cast<int>(n / sc.ratio) + 1, true);
    // Guards against passing on a nearly empty output, and makes sure y is long enough for the
    // subtraction that follows.
    ASSERT_GT(y.size(), static_cast<size_t>(n / sc.ratio * 0.8));
    // Skip the end, where the zero-padded future is missing from the window.
    const size_t end = y.size() - static_cast<size_t>(std::ceil(60.0 / sc.ratio));
    double worst = 0.0;
    for (size_t m = 0; m < end; ++m) {
        // The phase comes from the output's computed input time, so a wrong delay or discard count
        // shows up as an error in the sine.
        const double ph = 2 * M_PI * f * instant_of(&c.c, static_cast<int>(m));
        const std::complex<double> want = sc.complex ? std::polar(1.0, ph) : std::complex<double>(std::sin(ph), 0.0);
        // One maximum is kept over all outputs, so a failure reports the largest error and not a
        // line for every sample.
        worst = std::max(worst, std::abs(y[m] - want));
    }
    EXPECT_LT(worst, 0.005) << "stages " << c.c.stages << " rest " << c.c.ratio;
}

INSTANTIATE_TEST_SUITE_P(Ratios, RsmpSine,
                         ::testing::Values(SineCase{"Three", 3.0, false}, SineCase{"OnePointFive", 1.5, false},
                                           SineCase{"Audio", 48000.0 / 44100.0, true},
                                           SineCase{"ThreeQuarters", 0.75, false}, SineCase{"Half", 0.5, true},
                                           SineCase{"Four", 4.0, true}, SineCase{"TenPointThree", 10.3, false}),
                         [](const ::testing::TestParamInfo<SineCase> &i) { return i.param.name; });

// Cutting a stream into blocks (state reset once; each call asks for at
// least block / ratio + 1 samples) gives the one-call output.
struct BlockCase {
    std::string name;
    double ratio;
    int force;
    bool complex;
};

class RsmpBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(RsmpBlocks, BlocksEqualOneCall) {
    const BlockCase &bc = GetParam();
    Coef c;
    ready(&c, bc.ratio, bc.force);
    const int total = 1000;
    Vec whole;
    const auto re = noise(total, 6), im = noise(total, 7);
    if (bc.complex) {
        std::vector<std::complex<double>> z(total);
        for (int i = 0; i < total; ++i) z[i] = {re[i], im[i]};
        vt::set_cplx(whole, z);
    } else {
        vt::set_real(whole, re);
    }
    // The whole record converted in one call from a freshly reset state is what each block plan
    // has to reproduce.
    const auto want = convert(&c, whole, static_cast<int>(total / bc.ratio) + 1, true);
    ASSERT_GT(want.size(), 100u);
    for (int which = 0; which < 4; ++which) {
        State s;
        ASSERT_EQ(dsph_rsmp_state_reset(&c, &s), 0);
        Vec blk, out, work;
        // Collects the blocks' outputs end to end; how many each call returns may vary with the
        // phase and the start-up discards.
        std::vector<std::complex<double>> got;
        int at = 0;
        for (int len : rsmpt::block_plan(which, total, 90)) {
            ASSERT_EQ(dspu_subvec(whole, blk, at, len), 0);
            at += len;
            // The request has to be set again before every call because the previous one replaced
            // it with its own output count.
            out->points = static_cast<int>(len / bc.ratio) + 1;
            // The work vector is shared by all blocks of a plan; what it holds between calls must
            // not matter, since the stream lives in s.
            ASSERT_EQ(dsph_rsmp(blk, out, work, &c, &s), 0);
            const auto part = vt::cplx_of(out);
            got.insert(got.end(), part.begin(), part.end());
        }
        // Equal totals show that no output was lost or repeated where blocks meet; the loop after
        // it then compares the values.
        ASSERT_EQ(got.size(), want.size()) << "plan " << which;
        for (size_t i = 0; i < want.size(); ++i)
            ASSERT_LT(std::abs(got[i] - want[i]), 1e-12) << "plan " << which << " i " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, RsmpBlocks,
                         ::testing::Values(BlockCase{"Octaves", 4.0, 0, false}, BlockCase{"Three", 3.0, 0, true},
                                           BlockCase{"Up", 0.75, 0, false},
                                           BlockCase{"Audio", 48000.0 / 44100.0, 0, false},
                                           BlockCase{"Forced", 2.0, 1, true}),
                         [](const ::testing::TestParamInfo<BlockCase> &i) { return i.param.name; });

// A work vector over the input's or the output's storage, and the input
// given as the output (in place: the request is the block's own length).
// Block after block from one state, each call gives exactly what separate
// records give, and an input that is only the work vector is left alone.
enum class Alias { WorkIsOut, WorkIsIn, WorkBorrowsOut, InIsOut, AllOne };

// Each case names which of the call's records share storage; force turns on the fractional stage
// at ratio 1.
struct AliasCase {
    std::string name;
    double ratio;
    Alias alias;
    int force = 0;
};

class RsmpAlias : public ::testing::TestWithParam<AliasCase> {};

TEST_P(RsmpAlias, SameAsSeparateRecords) {
    const AliasCase &ac = GetParam();
    Coef c;
    ready(&c, ac.ratio, ac.force);
    // Two independent states follow the same input: ref with separate records, s with the aliased
    // ones. Their outputs can agree in later blocks only if the histories agree as well.
    State ref, s;
    ASSERT_EQ(dsph_rsmp_state_reset(&c, &ref), 0);
    ASSERT_EQ(dsph_rsmp_state_reset(&c, &s), 0);
    const bool in_place = ac.alias == Alias::InIsOut || ac.alias == Alias::AllOne;
    const int n = 300;
    // When the input is also the output, its points field is both the block length and the
    // request, so the reference has to ask for 300 too.
    const int request = in_place ? n : static_cast<int>(n / ac.ratio) + 1;
    for (int b = 0; b < 4; ++b) {
        const auto x = noise(n, 20 + b);
        Vec in_r, out_r, work_r;
        vt::set_real(in_r, x);
        out_r->points = request;
        ASSERT_EQ(dsph_rsmp(in_r, out_r, work_r, &c, &ref), 0);

        Vec in, out, work;
        vt::set_real(in, x);
        out->points = request;
        // Block 0 is a normal call: the aliased ones follow a stream in progress.
        const Alias alias = b == 0 ? Alias::WorkBorrowsOut : ac.alias;
        // Block 0 uses separate input and output in every case, so its result is in out even for
        // the in-place cases.
        dsp_vec *result = in_place && b > 0 ? in.get() : out.get();
        // Starts as a failure code, so a switch that made no call could not pass.
        int32_t rc = -1;
        switch (alias) {
            case Alias::WorkIsOut:
                rc = dsph_rsmp(in, out, out, &c, &s);
                break;
            case Alias::WorkIsIn:
                rc = dsph_rsmp(in, out, in, &c, &s);
                break;
            case Alias::WorkBorrowsOut: {
                // Gives out real storage first, so that borrowed has memory to point at.
                ASSERT_EQ(dsp_alloc(out), 0);
                dsp_vec borrowed;
                dsp_init(&borrowed);
                // Sets only the data pointer. The capacity stays as dsp_init left it, which marks
                // the storage as not owned, so the dsp_destroy below does not free the memory of
                // out.
                borrowed.data = out->data;
                rc = dsph_rsmp(in, out, &borrowed, &c, &s);
                dsp_destroy(&borrowed);
                break;
            }
            case Alias::InIsOut:
                rc = dsph_rsmp(in, in, work, &c, &s);
                break;
            case Alias::AllOne:
                rc = dsph_rsmp(in, in, in, &c, &s);
                break;
        }
        ASSERT_EQ(rc, 0) << "block " << b;
        // Exact equality: sharing storage may not change even the rounding.
        EXPECT_EQ(vt::real_of(result), vt::real_of(out_r)) << "block " << b;
        EXPECT_EQ(result->delta, out_r->delta) << "block " << b;
        if (alias == Alias::WorkIsIn) {
            // The input served only as the work argument here, so its samples must come back
            // unchanged.
            EXPECT_EQ(vt::real_of(in), x) << "block " << b;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Records, RsmpAlias,
    ::testing::Values(AliasCase{"UpWorkIsOut", 0.37, Alias::WorkIsOut}, AliasCase{"UpWorkIsIn", 0.37, Alias::WorkIsIn},
                      AliasCase{"UpWorkBorrowsOut", 0.37, Alias::WorkBorrowsOut},
                      AliasCase{"UpInIsOut", 0.37, Alias::InIsOut}, AliasCase{"UpAllOne", 0.37, Alias::AllOne},
                      AliasCase{"OneWorkIsOut", 1.0, Alias::WorkIsOut}, AliasCase{"OneAllOne", 1.0, Alias::AllOne},
                      AliasCase{"OneForcedAllOne", 1.0, Alias::AllOne, 1},
                      AliasCase{"OneForcedWorkIsIn", 1.0, Alias::WorkIsIn, 1},
                      AliasCase{"ThreeWorkIsOut", 3.0, Alias::WorkIsOut},
                      AliasCase{"ThreeWorkIsIn", 3.0, Alias::WorkIsIn}, AliasCase{"ThreeInIsOut", 3.0, Alias::InIsOut},
                      AliasCase{"ThreeAllOne", 3.0, Alias::AllOne}, AliasCase{"FourWorkIsIn", 4.0, Alias::WorkIsIn},
                      AliasCase{"FourAllOne", 4.0, Alias::AllOne}),
    [](const ::testing::TestParamInfo<AliasCase> &i) { return i.param.name; });

// The conversion written out with the public filter, decimator,
// interpolator and shift calls, one step after the other, with its own
// histories: the reference for the resampler's one-pass halving and its
// bounded kernel request.
struct LiteralStream {
    // One filter history and one decimator phase per octave stage; the fractional stage has its
    // own set in eq, kern, lp and dh. They start empty and are carried from one run to the next.
    std::vector<Vec> fir, deci;
    Vec eq, kern, lp, dh, work;
    int stage_pending, fraction_pending;
    // Copies the discard counts, so this stream starts armed just as a reset state does.
    explicit LiteralStream(const dsph_rsmp_coef *c)
        : fir(c->stages), deci(c->stages), stage_pending(c->stage_discard), fraction_pending(c->fraction_discard) {}

    void run(const dsph_rsmp_coef *c, const dsp_vec *in, dsp_vec *out) {
        // Saved first because the stages below reuse out and overwrite its points.
        const int requested = out->points;
        // The first stage reads the caller's input, and each later one reads the halved record
        // that the stage before left in out.
        const dsp_vec *cur = in;
        for (int i = 0; i < c->stages; ++i) {
            ASSERT_EQ(dspd_sfir(cur, work, &c->lowpass, c->lowpass_odd, 0, fir[i]), 0);
            ASSERT_EQ(dspd_deci(work, out, 2, deci[i]), 0);
            cur = out;
        }
        // The discard is applied once after the last stage, not at every stage, and before the
        // fractional stage reads the record.
        if (c->stages >= 1) drop(out, &stage_pending);
        if (c->force_fractional != 0 || c->ratio != 1.0) {
            // The decimator's phase is stored as a double; adding 0.5 rounds it to the nearest
            // integer. An empty history means phase 0.
            int o = dh->points > 0 ? static_cast<int>(dh->data[0] + 0.5) : 0;
            if (o < 0) o = 0;
            ASSERT_EQ(dspd_sfir(cur, work, &c->equalizer, c->equalizer_odd, 0, eq), 0);
            // To keep K samples after skipping o, the halving needs o + 2 * K - 1 kernel outputs.
            // With 10 requested and 43 pending, K is 53: o = 0 asks for 105 and o = 1 for 106.
            out->points = o + 2 * (requested + fraction_pending) - 1;
            // The kernel steps by half the remaining ratio, so it makes twice the output rate; the
            // low-pass and decimator then bring it down to the final rate.
            ASSERT_EQ(dspd_rsmp(work, out, c->kernel_mode, &c->kernel, c->ratio * 0.5, kern), 0);
            ASSERT_EQ(dspd_sfir(out, work, &c->lowpass, c->lowpass_odd, 0, lp), 0);
            ASSERT_EQ(dspd_deci(work, out, 2, dh), 0);
            drop(out, &fraction_pending);
        } else if (c->stages < 1) {
            // Reached only when neither stage ran, so out has not been written yet.
            ASSERT_EQ(dsp_copy(out, in), 0);
        }
        // The cut comes last, after the discards, so dropped start-up outputs do not count against
        // the request.
        if (out->points > requested) out->points = requested;
    }
    static void drop(dsp_vec *v, int *pending) {
        // A block shorter than the pending count is dropped whole and the remainder waits for the
        // next block: with 54 pending and 40 samples, all 40 go and 14 stay pending.
        const int k = std::min(*pending, v->points);
        ASSERT_EQ(dspi_shift(v, k), 0);
        *pending -= k;
    }
};

struct LiteralCase {
    std::string name;
    double ratio;
    int force;
    bool complex;
    int ask;  // outputs asked per block; 0: block / ratio + 1
};

class RsmpLiteral : public ::testing::TestWithParam<LiteralCase> {};

TEST_P(RsmpLiteral, EqualsStepByStepConversion) {
    // Blocks of 400 .. 900 samples keep every filter on its paired direct
    // form, where the one-pass halving sums in the same order: equal bits.
    const LiteralCase &lc = GetParam();
    Coef c;
    ready(&c, lc.ratio, lc.force);
    const int total = 5000;
    Vec whole;
    if (lc.complex)
        vt::set_cplx(whole, rsmpt::cnoise(total, 50));
    else
        vt::set_real(whole, noise(total, 50));
    State s;
    ASSERT_EQ(dsph_rsmp_state_reset(&c, &s), 0);
    LiteralStream ref(&c.c);
    std::mt19937 g(51);
    std::uniform_int_distribution<int> len_of(400, 900);
    Vec blk, out, work, want;
    size_t produced = 0;
    for (int at = 0; at < total;) {
        // The last block takes whatever is left of the record and may be shorter than the others.
        const int len = std::min(len_of(g), total - at);
        ASSERT_EQ(dspu_subvec(whole, blk, at, len), 0);
        at += len;
        // An ask of 20000 is far more than a block can yield, so in those cases the input sets the
        // output length, and both conversions have to stop at the same sample.
        const int ask = lc.ask ? lc.ask : static_cast<int>(len / lc.ratio) + 1;
        out->points = want->points = ask;
        ASSERT_EQ(dsph_rsmp(blk, out, work, &c, &s), 0);
        ref.run(&c.c, blk, want);
        ASSERT_EQ(out->points, want->points) << "at " << at;
        EXPECT_EQ(out->delta, want->delta);
        EXPECT_EQ(out->complex, want->complex);
        const auto a = vt::cplx_of(out), b = vt::cplx_of(want);
        for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "at " << at << " i " << i;
        produced += a.size();
    }
    // The per-sample checks would also pass on empty outputs, so the total has to reach 80% of the
    // ideal count.
    EXPECT_GT(produced, static_cast<size_t>(total / lc.ratio * 0.8));
    // Beyond equal outputs, both streams must have used up the same share of their discards and,
    // below, hold the same kernel history.
    EXPECT_EQ(s.s.stage_pending, ref.stage_pending);
    EXPECT_EQ(s.s.fraction_pending, ref.fraction_pending);
    // The reference's kernel history stays empty when the fractional stage never ran, as in the
    // octaves-only case, and there is then nothing to compare.
    if (ref.kern->points > 0) {
        EXPECT_EQ(vt::cplx_of(&s.s.kernel_hist), vt::cplx_of(ref.kern));
    }
}

INSTANTIATE_TEST_SUITE_P(Ratios, RsmpLiteral,
                         ::testing::Values(LiteralCase{"Three", 3.0, 0, false, 0},
                                           LiteralCase{"ThreeQuartersComplex", 0.75, 0, true, 0},
                                           LiteralCase{"ForcedOne", 1.0, 1, false, 0},
                                           LiteralCase{"OctavesOnly", 4.0, 0, true, 0},
                                           LiteralCase{"Audio", 48000.0 / 44100.0, 0, false, 0},
                                           LiteralCase{"TenPointThreeBigAsk", 10.3, 0, false, 20000},
                                           LiteralCase{"OnePointSevenBigAsk", 1.7, 0, true, 20000}),
                         [](const ::testing::TestParamInfo<LiteralCase> &i) { return i.param.name; });

TEST(RsmpConvert, ResetStateReusedGivesSameStream) {
    Coef c;
    ready(&c, 1.7);
    Vec a, b, out;
    vt::set_real(a, noise(600, 8));
    vt::set_real(b, noise(600, 9));
    State s;
    ASSERT_EQ(dsph_rsmp_state_reset(&c, &s), 0);
    out->points = 400;
    ASSERT_EQ(dsph_rsmp(a, out, nullptr, &c, &s), 0);
    const auto first = vt::real_of(out);
    out->points = 400;
    ASSERT_EQ(dsph_rsmp(b, out, nullptr, &c, &s), 0);  // the stream moves on
    // Has to clear what record b left in every history and arm the discards again, or the third
    // conversion would differ from the first.
    ASSERT_EQ(dsph_rsmp_state_reset(&c, &s), 0);
    out->points = 400;
    ASSERT_EQ(dsph_rsmp(a, out, nullptr, &c, &s), 0);
    EXPECT_EQ(vt::real_of(out), first);
}

TEST(RsmpConvert, ComplexIsTwoRealStreams) {
    Coef c;
    ready(&c, 2.6);
    const auto re = noise(700, 10), im = noise(700, 11);
    std::vector<std::complex<double>> z(700);
    for (int i = 0; i < 700; ++i) z[i] = {re[i], im[i]};
    Vec vr, vi, vz;
    vt::set_real(vr, re);
    vt::set_real(vi, im);
    vt::set_cplx(vz, z);
    // Three fresh states, so the real, imaginary and complex streams all begin with the same zero
    // history and discards. The request of 300 exceeds the roughly 270 outputs that 700 samples
    // give at 2.6.
    const auto yr = convert(&c, vr, 300, true), yi = convert(&c, vi, 300, true), yz = convert(&c, vz, 300, true);
    ASSERT_EQ(yz.size(), yr.size());
    for (size_t i = 0; i < yz.size(); ++i) {
        ASSERT_NEAR(yz[i].real(), yr[i].real(), 1e-14);
        ASSERT_NEAR(yz[i].imag(), yi[i].real(), 1e-14);
    }
}

TEST(RsmpConvert, ShortRequestCutsOutput) {
    Coef c;
    ready(&c, 4.0);
    Vec in, out;
    vt::set_real(in, noise(400, 12));
    // 400 samples would give 100 outputs at ratio 4 and over 300 at 1.3, so the request alone sets
    // the length both times.
    out->points = 20;
    ASSERT_EQ(dsph_rsmp(in, out, nullptr, &c, nullptr), 0);
    EXPECT_EQ(out->points, 20);
    // Fills and sets up an object that is already in use, moving it from octave stages only to the
    // fractional stage only.
    ready(&c, 1.3);
    out->points = 20;
    ASSERT_EQ(dsph_rsmp(in, out, nullptr, &c, nullptr), 0);
    EXPECT_EQ(out->points, 20);
}

TEST(RsmpConvert, EmptyCoefficientsDegradeToCopies) {
    // Never allocated: each filter and the kernel copy, the halvings remain.
    Coef c;
    ASSERT_EQ(dsph_rsmp_coef_setup(&c, 4.0, 0, 0), 0);
    Vec in, out;
    const auto x = noise(40, 13);
    vt::set_real(in, x);
    out->points = 100;
    ASSERT_EQ(dsph_rsmp(in, out, nullptr, &c, nullptr), 0);
    // With pass-through filters the two halvings keep samples 0, 4, 8 and so on: 40 becomes 20,
    // then 10. No state is given, so nothing is discarded.
    std::vector<double> every4;
    for (size_t i = 0; i < x.size(); i += 4) every4.push_back(x[i]);
    EXPECT_EQ(vt::real_of(out), every4);
}

TEST(RsmpConvert, InvalidKernelFailsWithItsCode) {
    Coef c;
    ready(&c, 1.5);
    c.c.kernel.data[0] = 20000.0;  // span beyond the table
    Vec in, out;
    vt::set_real(in, noise(100, 14));
    out->points = 80;
    State s;
    EXPECT_EQ(dsph_rsmp(in, out, nullptr, &c, &s), -1);
    // The kernel error is reported with and without a state, and a missing coefficient object
    // gives the same code.
    EXPECT_EQ(dsph_rsmp(in, out, nullptr, &c, nullptr), -1);
    EXPECT_EQ(dsph_rsmp(in, out, nullptr, nullptr, nullptr), -1);
}

}  // namespace

namespace {

// Hooks that count record growth and allocate like the standard allocator.
int g_grows = 0;
int count_alloc(dsp_vec *v) {
    ++g_grows;
    // Frees only storage the record owns: a capacity of 0 marks empty or borrowed data.
    if (v->capacity > 0) std::free(v->data);
    // A complex sample takes two doubles. An empty record still gets one double, so the request to
    // malloc is never for zero bytes.
    const size_t need = static_cast<size_t>(v->points) * (v->complex ? 2 : 1);
    v->data = static_cast<double *>(std::malloc((need ? need : 1) * sizeof(double)));
    return 0;
}
// Grows a record while keeping its contents, ignoring the two extra integers. A record that owns
// nothing passes a null pointer, which makes realloc act as malloc.
int count_realloc(dsp_vec *v, int32_t, int32_t) {
    ++g_grows;
    const size_t need = static_cast<size_t>(v->points) * (v->complex ? 2 : 1);
    v->data =
        static_cast<double *>(std::realloc(v->capacity > 0 ? v->data : nullptr, (need ? need : 1) * sizeof(double)));
    return 0;
}

TEST(RsmpConvert, SteadyStreamStopsGrowing) {
    Coef c;
    ready(&c, 3.0);
    State s;
    ASSERT_EQ(dsph_rsmp_state_reset(&c, &s), 0);
    Vec blk, out, work;
    const auto x = noise(512 * 30, 15);
    std::vector<std::complex<double>> z(x.size());
    for (size_t i = 0; i < x.size(); ++i) z[i] = {x[i], -x[i]};
    dsp_alloc_hook old_alloc = nullptr;
    dsp_realloc_hook old_realloc = nullptr;
    // The previous hooks are saved here and put back after the loop, because the setting is global
    // to the library and other tests share it.
    dsp_lib_alloc(count_alloc, &old_alloc);
    dsp_lib_realloc(count_realloc, &old_realloc);
    int late = 0;
    for (int b = 0; b < 30; ++b) {
        // Every block has the same length, so refilling blk needs no new storage after the first
        // pass.
        vt::set_cplx(blk, std::vector<std::complex<double>>(z.begin() + 512 * b, z.begin() + 512 * (b + 1)));
        // The first ten blocks may grow records: start-up discards make the early outputs shorter,
        // and the work vector and histories have yet to reach full size. Counting restarts once
        // the lengths have settled.
        if (b == 10) g_grows = 0;
        // One more than the 170 whole outputs a 512-sample block gives at ratio 3, so the request
        // does not hold the stream back.
        out->points = 512 / 3 + 1;
        ASSERT_EQ(dsph_rsmp(blk, out, work, &c, &s), 0);
        if (b >= 10) late = g_grows;
    }
    dsp_lib_alloc(old_alloc, nullptr);
    dsp_lib_realloc(old_realloc, nullptr);
    EXPECT_EQ(late, 0);
}

}  // namespace
