// Streaming FIR filtering (dspd_fir, dspd_sfir) against a direct
// convolution written here, over both paths, both operand kinds, block
// splits with one history record, and in-place calls.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <random>
#include <vector>

#include "dsp/filter/fir.h"
#include "dsp/transform/fft_isa.h"
#include "support/vec_util.h"

namespace {

using cd = std::complex<double>;
using CVec = std::vector<cd>;

CVec random_signal(int n, bool complex_values, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    CVec x(n);
    for (auto &v : x) v = complex_values ? cd(u(gen), u(gen)) : cd(u(gen), 0.0);
    return x;
}

using vt::load;

// y[n] = sum_j f[j] x[n - j] with x[-k] = history[L - 1 - k].
CVec convolve(const CVec &x, const CVec &f, const CVec &history = {}) {
    const int l = static_cast<int>(f.size());
    CVec y(x.size());
    for (size_t n = 0; n < x.size(); ++n) {
        cd acc = 0.0;
        for (int j = 0; j < l; ++j) {
            const long i = static_cast<long>(n) - j;
            if (i >= 0)
                acc += f[j] * x[i];
            else if (!history.empty())
                acc += f[j] * history[history.size() + i];
        }
        y[n] = acc;
    }
    return y;
}

int *g_alloc_count = nullptr;
int counting_alloc(dsp_vec *v) {
    ++*g_alloc_count;
    if (v->capacity > 0) std::free(v->data);
    v->data = static_cast<double *>(std::malloc(sizeof(double) * (v->complex ? 2 * v->points : v->points)));
    return 0;
}
int counting_realloc(dsp_vec *v, int32_t, int32_t) {
    ++*g_alloc_count;
    v->data = static_cast<double *>(
        std::realloc(v->capacity > 0 ? v->data : nullptr, sizeof(double) * (v->complex ? 2 * v->points : v->points)));
    return 0;
}

double max_scale(const CVec &v) {
    double m = 1.0;
    for (const auto &s : v) m = std::max(m, std::abs(s));
    return m;
}

// Within tol relative to the largest magnitude of want (at least 1).
void expect_near(const CVec &got, const CVec &want, double tol) { vt::expect_near(got, want, tol * max_scale(want)); }

struct Case {
    const char *name;
    int taps;
    int n;
    bool complex_in;
    bool complex_filter;
};

std::ostream &operator<<(std::ostream &os, const Case &c) { return os << c.name; }

class FirCase : public ::testing::TestWithParam<Case> {};

// One call from zero history, and the same signal in uneven blocks through
// one history record, both against the direct sum.
TEST_P(FirCase, MatchesDirectConvolutionInOneCallAndInBlocks) {
    const Case c = GetParam();
    const CVec x = random_signal(c.n, c.complex_in, 1);
    const CVec f = random_signal(c.taps, c.complex_filter, 2);
    const CVec want = convolve(x, f);
    vt::Vec in, filt, out, hist;
    load(in, x, c.complex_in, 0.125);
    load(filt, f, c.complex_filter);
    ASSERT_EQ(dspd_fir(in, out, filt, nullptr), 0);
    EXPECT_EQ(out->points, c.n);
    EXPECT_EQ(out->complex, (c.complex_in || c.complex_filter) ? 1 : 0);
    EXPECT_EQ(out->delta, 0.125);
    expect_near(vt::cplx_of(out), want, 1e-12);

    for (int block : {1, 10, 989, 0}) {
        std::mt19937 gen(block);
        CVec got;
        dsp_destroy(hist);
        for (int at = 0; at < c.n;) {
            int len = block > 0 ? block : static_cast<int>(gen() % 200) + 1;
            len = std::min(len, c.n - at);
            vt::Vec part;
            load(part, CVec(x.begin() + at, x.begin() + at + len), c.complex_in);
            ASSERT_EQ(dspd_fir(part, out, filt, hist), 0);
            for (const auto &s : vt::cplx_of(out)) got.push_back(s);
            at += len;
        }
        SCOPED_TRACE(block);
        expect_near(got, want, 1e-12);
        // The history ends as the last L - 1 input samples.
        ASSERT_EQ(hist->points, c.taps - 1);
        const CVec h = vt::cplx_of(hist);
        for (int k = 0; k < c.taps - 1; ++k) EXPECT_EQ(h[k], x[c.n - (c.taps - 1) + k]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, FirCase,
    ::testing::Values(Case{"direct_real_20", 20, 1000, false, false}, Case{"direct_real_45", 45, 1000, false, false},
                      Case{"fast_real_46", 46, 1000, false, false}, Case{"fast_real_64", 64, 1000, false, false},
                      Case{"fast_real_300", 300, 1000, false, false}, Case{"direct_cplx_35", 35, 1000, true, false},
                      Case{"fast_cplx_36", 36, 1000, true, false}, Case{"fast_cplx_64", 64, 1000, true, false},
                      Case{"real_in_cplx_filter", 64, 500, false, true},
                      Case{"cplx_in_cplx_filter", 64, 500, true, true}, Case{"single_tap", 1, 100, true, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FirPath, SwitchesAtTheTapAndBlockThresholds) {
    using dsp::FirPath;
    EXPECT_EQ(dsp::fir_path(45, 1000, 0, 0), FirPath::Direct);
    EXPECT_EQ(dsp::fir_path(46, 1000, 0, 0), FirPath::Fast);
    EXPECT_EQ(dsp::fir_path(35, 1000, 1, 0), FirPath::Direct);
    EXPECT_EQ(dsp::fir_path(36, 1000, 1, 0), FirPath::Fast);
    EXPECT_EQ(dsp::fir_path(64, 63, 0, 0), FirPath::Fast);
    EXPECT_EQ(dsp::fir_path(64, 62, 0, 0), FirPath::Direct);
    EXPECT_EQ(dsp::fir_path(200, 1000, 0, 1), FirPath::Direct);
}

TEST(FirPath, TransformLengthFollowsTheWrapAroundRule) {
    // N = 1000: k = 10, 9kN = 90000.  L = 300 (L^2 = 90000) keeps M = N;
    // L = 301 needs the whole linear convolution.
    EXPECT_EQ(dsp::fir_fft_length(300, 1000), 1024);
    EXPECT_EQ(dsp::fir_fft_length(301, 1000), 2048);
    EXPECT_EQ(dsp::fir_fft_length(64, 63), 128);
    EXPECT_EQ(dsp::fir_fft_length(46, 4096), 4096);
    // A block of L - 1 samples: N = 51, k = 6, 9kN = 2754, so L = 52 keeps
    // M = N (F = 64 holds the taps) and L = 53 (L^2 = 2809) does not.
    EXPECT_EQ(dsp::fir_fft_length(46, 45), 64);
    EXPECT_EQ(dsp::fir_fft_length(52, 51), 64);
    EXPECT_EQ(dsp::fir_fft_length(53, 52), 128);
}

// ---- Sections of the fast path -------------------------------------------

// Streams in blocks of lengths around each switch of the fast path: the
// direct path (N = L - 2) and the fast one (N = L - 1), one transform that
// holds the block and its history against sections (N around F - L + 1),
// whole sections and a remainder (N = k (F - L + 1) +- 1), and the
// whole-block plan that a cost estimate picks for short blocks without a
// history; each against the direct sum, with one history record and
// without (every block then starts from zero history).
struct SectionCase {
    const char *name;
    int taps;
    bool complex_in;
};

std::ostream &operator<<(std::ostream &os, const SectionCase &c) { return os << c.name; }

class FirSections : public ::testing::TestWithParam<SectionCase> {};

TEST_P(FirSections, BlocksAroundEverySwitchMatchTheDirectSum) {
    const SectionCase c = GetParam();
    const int w = c.complex_in ? 2 : 1;
    const int f = dsp::fir_section_length(c.taps, w);
    ASSERT_GT(f, 2 * c.taps) << "sections of at least L + 1 outputs";
    const int step = f - (c.taps - 1);
    const CVec taps = random_signal(c.taps, false, 40 + c.taps);
    vt::Vec filt;
    load(filt, taps, false);
    std::vector<int> blocks = {c.taps - 2,   c.taps - 1, c.taps,       step - 1, step, step + 1,
                               2 * step - 1, 2 * step,   3 * step + 1, f - 1,    f,    f + 1};
    for (int block : blocks) {
        SCOPED_TRACE(block);
        const int total = 3 * block + 17;
        const CVec x = random_signal(total, c.complex_in, 50 + block);
        for (bool with_history : {true, false}) {
            SCOPED_TRACE(with_history ? "history" : "no history");
            vt::Vec hist, out;
            CVec got, want;
            for (int at = 0; at < total; at += block) {
                const int len = std::min(block, total - at);
                const CVec part_x(x.begin() + at, x.begin() + at + len);
                vt::Vec part;
                load(part, part_x, c.complex_in);
                ASSERT_EQ(dspd_fir(part, out, filt, with_history ? hist.get() : nullptr), 0);
                for (const auto &s : vt::cplx_of(out)) got.push_back(s);
                if (!with_history)
                    for (const auto &s : convolve(part_x, taps)) want.push_back(s);
            }
            if (with_history) want = convolve(x, taps);
            expect_near(got, want, 1e-12);
            if (with_history) {
                const CVec h = vt::cplx_of(hist);
                for (int k = 0; k < c.taps - 1; ++k) ASSERT_EQ(h[k], x[total - (c.taps - 1) + k]);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Taps, FirSections,
                         ::testing::Values(SectionCase{"real_46", 46, false}, SectionCase{"real_64", 64, false},
                                           SectionCase{"real_100", 100, false}, SectionCase{"real_512", 512, false},
                                           SectionCase{"cplx_36", 36, true}, SectionCase{"cplx_64", 64, true},
                                           SectionCase{"cplx_300", 300, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(FirPlan, SectionsForLongBlocksWholeBlockWhereCheaper) {
    for (int w : {1, 2}) {
        for (int taps : {36, 46, 64, 512, 4000}) {
            const int f = dsp::fir_section_length(taps, w);
            SCOPED_TRACE(taps);
            // A power of two from 2 L up to 8 L.
            EXPECT_EQ(f & (f - 1), 0);
            EXPECT_GE(f, 2 * taps);
            EXPECT_LE(f, 8 * taps);
            const dsp::FirPlan p = dsp::fir_plan(taps, 1 << 20, w, false);
            EXPECT_EQ(p.fft_len, f);
            EXPECT_EQ(p.lead, taps - 1);
            EXPECT_EQ(p.step, f - (taps - 1));
        }
    }
    // A block that one transform holds with its history: one section.
    const dsp::FirPlan one = dsp::fir_plan(64, 63, 1, true);
    EXPECT_EQ(one.fft_len, 128);
    EXPECT_EQ(one.lead, 63);
    // Without a history, a transform of the block alone with 35 outputs
    // recomputed costs less than one of 256 points.
    const dsp::FirPlan whole = dsp::fir_plan(64, 100, 1, false);
    EXPECT_EQ(whole.fft_len, 128);
    EXPECT_EQ(whole.lead, 0);
    EXPECT_EQ(whole.step, 100);
}

// What the fast path holds after a call stays within 16 L doubles, for any
// shape of call and after a longer filter (a call on the direct path leaves
// it as it was).
TEST(FirScratch, HeldAfterAFastCallWithinSixteenTimesTheTaps) {
    ASSERT_EQ(dsp_free_internal(), 0);
    for (int taps : {2000, 46, 64, 512, 36, 300}) {
        for (bool complex_in : {false, true}) {
            for (int n : {taps - 1, 3 * taps, 4096, 100000}) {
                if (dsp::fir_path(taps, n, complex_in, 0) != dsp::FirPath::Fast) continue;
                vt::Vec in, filt, out, hist;
                load(in, random_signal(n, complex_in, 60), complex_in);
                load(filt, random_signal(taps, false, 61), false);
                for (dsp_vec *h : {hist.get(), static_cast<dsp_vec *>(nullptr)}) {
                    ASSERT_EQ(dspd_fir(in, out, filt, h), 0);
                    EXPECT_LE(dsp::fir_fast_scratch_doubles(), 16 * taps)
                        << taps << " taps, " << n << (complex_in ? " complex" : " real") << " samples";
                }
            }
        }
    }
    ASSERT_EQ(dsp_free_internal(), 0);
    EXPECT_EQ(dsp::fir_fast_scratch_doubles(), 0);
}

TEST(FirScratch, RepeatedBlocksAllocateNothing) {
    for (bool complex_in : {false, true}) {
        vt::Vec in, filt, out, hist;
        load(in, random_signal(4096, complex_in, 62), complex_in);
        load(filt, random_signal(64, false, 63), false);
        ASSERT_EQ(dspd_fir(in, out, filt, hist), 0);
        const int64_t held = dsp::fir_fast_scratch_doubles();
        int count = 0;
        g_alloc_count = &count;
        dsp_lib_alloc(counting_alloc, nullptr);
        dsp_lib_realloc(counting_realloc, nullptr);
        for (int i = 0; i < 4; ++i) ASSERT_EQ(dspd_fir(in, out, filt, hist), 0);
        dsp_lib_alloc(nullptr, nullptr);
        dsp_lib_realloc(nullptr, nullptr);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(dsp::fir_fast_scratch_doubles(), held);
    }
}

// The sections run their products in vector lanes where the processor has
// them: every instruction set gives the scalar bits.
TEST(FirIsa, EveryInstructionSetGivesTheScalarBits) {
    const dsp::FftIsa best = dsp::fft_best_isa();
    for (bool complex_in : {false, true}) {
        for (int taps : {46, 64, 512}) {
            const CVec x = random_signal(5000, complex_in, 64);
            std::vector<std::vector<double>> results;
            for (int isa = 0; isa <= static_cast<int>(best); ++isa) {
                dsp::fft_select_isa(static_cast<dsp::FftIsa>(isa));
                vt::Vec in, filt, out;
                load(in, x, complex_in);
                load(filt, random_signal(taps, false, 65), false);
                ASSERT_EQ(dspd_fir(in, out, filt, nullptr), 0);
                results.emplace_back(out->data, out->data + 2 * out->points / (complex_in ? 1 : 2));
            }
            for (std::size_t i = 1; i < results.size(); ++i)
                EXPECT_EQ(results[i], results[0]) << taps << " taps, isa " << i;
        }
    }
    dsp::fft_select_isa(best);
}

// Blocks just at and below L - 1 take different paths; with one history
// they continue one stream.
TEST(Fir, BlocksAroundThePathSwitchContinueOneStream) {
    const CVec x = random_signal(63 + 62 + 63, false, 5);
    const CVec f = random_signal(64, false, 6);
    vt::Vec filt, hist, out;
    load(filt, f, false);
    CVec got;
    int at = 0;
    for (int len : {63, 62, 63}) {
        vt::Vec part;
        load(part, CVec(x.begin() + at, x.begin() + at + len), false);
        ASSERT_EQ(dspd_fir(part, out, filt, hist), 0);
        for (const auto &s : vt::cplx_of(out)) got.push_back(s);
        at += len;
    }
    expect_near(got, convolve(x, f), 1e-13);
}

// A stream that turns from real to complex input mid-way: the history is
// widened (x + 0i) and the fast path changes spectrum, on both paths.
TEST(Fir, StreamTurningComplexContinues) {
    for (int taps : {20, 64}) {
        CVec x = random_signal(400, true, 7);
        for (int i = 0; i < 170; ++i) x[i] = cd(x[i].real(), 0.0);
        const CVec f = random_signal(taps, false, 8);
        vt::Vec filt, hist, out;
        load(filt, f, false);
        CVec got;
        int at = 0;
        for (int len : {100, 70, 130, 100}) {
            vt::Vec part;
            load(part, CVec(x.begin() + at, x.begin() + at + len), at >= 170);
            ASSERT_EQ(dspd_fir(part, out, filt, hist), 0);
            for (const auto &s : vt::cplx_of(out)) got.push_back(s);
            at += len;
        }
        expect_near(got, convolve(x, f), 1e-13);
    }
}

TEST(Fir, EmptyFilterCopiesAndLeavesHistory) {
    vt::Vec in, out, filt, hist;
    vt::set_real(in, {1, 2, 3}, 0.5);
    vt::set_real(hist, {7, 8});
    ASSERT_EQ(dspd_fir(in, out, filt, hist), 0);
    EXPECT_EQ(vt::real_of(out), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(out->delta, 0.5);
    EXPECT_EQ(vt::real_of(hist), (std::vector<double>{7, 8}));
    EXPECT_EQ(hist->delta, 1.0);
}

// A short block shifts the history left and appends the input; a real
// history is widened for complex input.
TEST(Fir, ShortBlockShiftsHistory) {
    vt::Vec in, out, filt, hist;
    vt::set_real(filt, {1, 1, 1, 1});
    vt::set_real(hist, {1, 2, 3});
    vt::set_cplx(in, {{10, 1}});
    ASSERT_EQ(dspd_fir(in, out, filt, hist), 0);
    EXPECT_EQ(vt::cplx_of(out), (CVec{{16, 1}}));
    EXPECT_EQ(hist->complex, 1);
    EXPECT_EQ(vt::cplx_of(hist), (CVec{{2, 0}, {3, 0}, {10, 1}}));
}

// Shortening the filter keeps the longer record and uses its first values.
TEST(Fir, HistoryLongerThanNeededIsNotShortened) {
    vt::Vec in, out, filt, hist;
    vt::set_real(filt, {1, 1});
    vt::set_real(hist, {5, 6, 7});
    vt::set_real(in, {1, 2});
    ASSERT_EQ(dspd_fir(in, out, filt, hist), 0);
    EXPECT_EQ(vt::real_of(out), (std::vector<double>{6, 3}));
    EXPECT_EQ(vt::real_of(hist), (std::vector<double>{2, 6, 7}));
}

// The output may be the input, the filter or the history record; every
// operand is read intact.
TEST(Fir, OutputMayBeAnyOperand) {
    for (int taps : {8, 64}) {
        const CVec x = random_signal(300, false, 3);
        const CVec f = random_signal(taps, false, 4);
        const CVec h = random_signal(taps - 1, false, 7);
        const CVec want = convolve(x, f, h);
        for (int which = 0; which < 3; ++which) {
            vt::Vec in, filt, hist;
            load(in, x, false);
            load(filt, f, false);
            load(hist, h, false);
            dsp_vec *out = which == 0 ? in.get() : which == 1 ? filt.get() : hist.get();
            ASSERT_EQ(dspd_fir(in, out, filt, hist), 0);
            SCOPED_TRACE(which);
            expect_near(vt::cplx_of(out), want, 1e-12);
        }
    }
}

// Values past the output's points are never written.
TEST(Fir, TailOfOutputUntouched) {
    for (int taps : {8, 64}) {
        vt::Vec in, filt, out;
        load(in, random_signal(200, true, 8), true);
        load(filt, random_signal(taps, false, 9), false);
        out->points = 250;
        out->complex = 1;
        ASSERT_EQ(dsp_alloc(out), 0);
        for (int i = 0; i < 500; ++i) out->data[i] = 12345.0;
        ASSERT_EQ(dspd_fir(in, out, filt, nullptr), 0);
        for (int i = 400; i < 500; ++i) ASSERT_EQ(out->data[i], 12345.0) << taps;
    }
}

// The cached spectrum follows a changed filter of the same length, a
// change of transform length and a change between real and complex input.
TEST(Fir, CachedSpectrumFollowsFilterAndPath) {
    const CVec x = random_signal(500, false, 11);
    const CVec xc = random_signal(500, true, 12);
    CVec f = random_signal(64, false, 13);
    vt::Vec in, inc, filt, out;
    load(in, x, false);
    load(inc, xc, true);
    load(filt, f, false);
    ASSERT_EQ(dspd_fir(in, out, filt, nullptr), 0);
    expect_near(vt::cplx_of(out), convolve(x, f), 1e-12);
    filt->data[17] += 1e-16 + 0.001;
    f[17] = filt->data[17];
    ASSERT_EQ(dspd_fir(in, out, filt, nullptr), 0);
    expect_near(vt::cplx_of(out), convolve(x, f), 1e-12);
    ASSERT_EQ(dspd_fir(inc, out, filt, nullptr), 0);
    expect_near(vt::cplx_of(out), convolve(xc, f), 1e-12);
    ASSERT_EQ(dspd_fir(in, out, filt, nullptr), 0);
    expect_near(vt::cplx_of(out), convolve(x, f), 1e-12);
    vt::Vec shorter;
    load(shorter, CVec(x.begin(), x.begin() + 100), false);
    ASSERT_EQ(dspd_fir(shorter, out, filt, nullptr), 0);
    expect_near(vt::cplx_of(out), convolve(CVec(x.begin(), x.begin() + 100), f), 1e-12);
    EXPECT_EQ(dsp_free_internal(), 0);
    ASSERT_EQ(dspd_fir(in, out, filt, nullptr), 0);
    expect_near(vt::cplx_of(out), convolve(x, f), 1e-12);
}

// A NaN tap never matches the cached copy: after the NaN filter, a real
// filter is used as given.
TEST(Fir, NanFilterDoesNotPoisonTheCache) {
    const CVec x = random_signal(200, false, 14);
    const CVec f = random_signal(50, false, 15);
    vt::Vec in, filt, out;
    load(in, x, false);
    load(filt, f, false);
    filt->data[0] = std::nan("");
    ASSERT_EQ(dspd_fir(in, out, filt, nullptr), 0);
    filt->data[0] = f[0].real();
    ASSERT_EQ(dspd_fir(in, out, filt, nullptr), 0);
    expect_near(vt::cplx_of(out), convolve(x, f), 1e-12);
}

// ---- dspd_sfir ------------------------------------------------------------

CVec full_filter(const CVec &c, bool odd, bool anti) {
    CVec f(c);
    const int p = static_cast<int>(c.size());
    for (int i = odd ? p - 2 : p - 1; i >= 0; --i) f.push_back(anti ? -c[i] : c[i]);
    return f;
}

// A non-finite sample (NaN, +-inf) reaches only the L outputs whose taps
// cover it, on every path, as in the direct sum: the transform of the fast
// path must not spread it over the whole block.
struct NonFiniteCase {
    const char *name;
    int taps;  // half filter length when sfir is set
    int n;
    bool complex_in;
    int at;     // index of the non-finite sample
    bool imag;  // it is the imaginary part
    double value;
    int block;  // 0: one call without history
    bool sfir;  // dspd_sfir, odd and symmetric
};

std::ostream &operator<<(std::ostream &os, const NonFiniteCase &c) { return os << c.name; }

class FirNonFinite : public ::testing::TestWithParam<NonFiniteCase> {};

TEST_P(FirNonFinite, StaysWithinTheTapsThatCoverIt) {
    const NonFiniteCase c = GetParam();
    CVec x = random_signal(c.n, c.complex_in, 30);
    x[c.at] = c.imag ? cd(x[c.at].real(), c.value) : cd(c.value, x[c.at].imag());
    const CVec h = random_signal(c.taps, false, 31);
    std::vector<double> f;
    for (const auto &v : h) f.push_back(v.real());
    if (c.sfir)
        for (int i = c.taps - 2; i >= 0; --i) f.push_back(h[i].real());
    const int l = static_cast<int>(f.size());
    // Each part on its own, taps in order (real taps never mix the parts).
    std::vector<double> want_re(c.n, 0.0), want_im(c.n, 0.0);
    for (int n = 0; n < c.n; ++n) {
        for (int j = 0; j < l && j <= n; ++j) {
            want_re[n] += f[j] * x[n - j].real();
            want_im[n] += f[j] * x[n - j].imag();
        }
    }
    vt::Vec filt, hist, out;
    load(filt, c.sfir ? h : CVec(f.begin(), f.end()), false);
    CVec got;
    const int block = c.block > 0 ? c.block : c.n;
    for (int at = 0; at < c.n; at += block) {
        vt::Vec part;
        load(part, CVec(x.begin() + at, x.begin() + std::min(c.n, at + block)), c.complex_in);
        dsp_vec *hp = c.block > 0 ? static_cast<dsp_vec *>(hist) : nullptr;
        ASSERT_EQ(c.sfir ? dspd_sfir(part, out, filt, 1, 0, hp) : dspd_fir(part, out, filt, hp), 0);
        for (const auto &v : vt::cplx_of(out)) got.push_back(v);
    }
    ASSERT_EQ(static_cast<int>(got.size()), c.n);
    auto check = [](double g, double w, int n) {
        if (std::isnan(w))
            EXPECT_TRUE(std::isnan(g)) << "output " << n;
        else if (std::isinf(w))
            EXPECT_EQ(g, w) << "output " << n;
        else
            ASSERT_NEAR(g, w, 1e-12 * 8.0) << "output " << n;
    };
    int finite = 0;
    for (int n = 0; n < c.n; ++n) {
        check(got[n].real(), want_re[n], n);
        if (c.complex_in) check(got[n].imag(), want_im[n], n);
        finite += std::isfinite(got[n].real()) && std::isfinite(got[n].imag());
    }
    EXPECT_EQ(finite, c.n - std::min(l, c.n - c.at));
}

const double kNan = std::nan("");
const double kInf = HUGE_VAL;

INSTANTIATE_TEST_SUITE_P(
    Paths, FirNonFinite,
    ::testing::Values(NonFiniteCase{"fast_real_nan", 64, 300, false, 100, false, kNan, 0, false},
                      NonFiniteCase{"fast_real_inf_first", 64, 300, false, 0, false, kInf, 0, false},
                      NonFiniteCase{"fast_real_minus_inf_last", 64, 300, false, 299, false, -kInf, 0, false},
                      NonFiniteCase{"fast_real_whole_convolution", 200, 300, false, 150, false, kNan, 0, false},
                      NonFiniteCase{"fast_cplx_nan_imag", 64, 300, true, 150, true, kNan, 0, false},
                      NonFiniteCase{"fast_cplx_inf_real", 40, 300, true, 10, false, kInf, 0, false},
                      NonFiniteCase{"direct_real_nan", 20, 300, false, 100, false, kNan, 0, false},
                      NonFiniteCase{"fast_blocks_nan_in_history", 64, 300, false, 120, false, kNan, 150, false},
                      NonFiniteCase{"fast_cplx_blocks_inf", 64, 300, true, 149, true, -kInf, 100, false},
                      NonFiniteCase{"sfir_expanded_nan", 40, 300, false, 200, false, kNan, 0, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Sfir, ShortHalfFiltersExpandAsDocumented) {
    struct Form {
        int odd, anti;
        std::vector<double> full;
    };
    const Form forms[] = {
        {1, 1, {1, 2, 3, -2, -1}}, {1, 0, {1, 2, 3, 2, 1}}, {0, 0, {1, 2, 3, 3, 2, 1}}, {0, 1, {1, 2, 3, -3, -2, -1}}};
    const CVec x = random_signal(40, true, 16);
    for (const Form &form : forms) {
        vt::Vec half, full, in, a, b;
        vt::set_real(half, {1, 2, 3});
        vt::set_real(full, form.full);
        load(in, x, true);
        ASSERT_EQ(dspd_sfir(in, a, half, form.odd, form.anti, nullptr), 0);
        ASSERT_EQ(dspd_fir(in, b, full, nullptr), 0);
        SCOPED_TRACE(form.full.size());
        expect_near(vt::cplx_of(a), vt::cplx_of(b), 1e-15);
    }
}

struct SfirCase {
    const char *name;
    int half;
    int odd, anti;
    bool complex_in;
    bool complex_half;
};

std::ostream &operator<<(std::ostream &os, const SfirCase &c) { return os << c.name; }

class SfirPaths : public ::testing::TestWithParam<SfirCase> {};

// Paired (L <= 60) and expanded paths in one call and in blocks; blocks of 1
// and 10 run through the expanded path (N < L - 1) on the same history.
TEST_P(SfirPaths, MatchesFullFilterInBlocks) {
    const SfirCase c = GetParam();
    const CVec x = random_signal(1000, c.complex_in, 17);
    const CVec h = random_signal(c.half, c.complex_half, 18);
    const CVec want = convolve(x, full_filter(h, c.odd != 0, c.anti != 0));
    vt::Vec half, out, hist;
    load(half, h, c.complex_half);
    for (int block : {1000, 1, 10, 989, 0}) {
        std::mt19937 gen(block);
        CVec got;
        dsp_destroy(hist);
        for (int at = 0; at < 1000;) {
            int len = block > 0 ? block : static_cast<int>(gen() % 120) + 1;
            len = std::min(len, 1000 - at);
            vt::Vec part;
            load(part, CVec(x.begin() + at, x.begin() + at + len), c.complex_in);
            ASSERT_EQ(dspd_sfir(part, out, half, c.odd, c.anti, hist), 0);
            for (const auto &s : vt::cplx_of(out)) got.push_back(s);
            at += len;
        }
        SCOPED_TRACE(block);
        expect_near(got, want, 1e-12);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, SfirPaths,
                         ::testing::Values(SfirCase{"paired_odd_sym", 12, 1, 0, false, false},
                                           SfirCase{"paired_odd_anti_cplx", 12, 1, 1, true, false},
                                           SfirCase{"paired_even_sym_60", 30, 0, 0, true, false},
                                           SfirCase{"paired_even_anti", 7, 0, 1, false, false},
                                           SfirCase{"expanded_odd_61", 31, 1, 0, false, false},
                                           SfirCase{"expanded_even_anti_cplx", 40, 0, 1, true, false},
                                           SfirCase{"complex_half", 5, 1, 1, false, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Sfir, InPlaceAndEmptyHalf) {
    const CVec x = random_signal(100, false, 19);
    const CVec h = random_signal(4, false, 20);
    vt::Vec in, half, empty;
    load(in, x, false);
    load(half, h, false);
    ASSERT_EQ(dspd_sfir(in, in, half, 1, 0, nullptr), 0);
    expect_near(vt::cplx_of(in), convolve(x, full_filter(h, true, false)), 1e-14);
    vt::Vec out;
    ASSERT_EQ(dspd_sfir(half, out, empty, 1, 0, nullptr), 0);
    EXPECT_EQ(vt::cplx_of(out), h);
}

}  // namespace
