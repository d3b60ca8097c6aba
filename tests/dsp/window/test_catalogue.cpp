// Catalogue windows: known values, SciPy references, normalisation
// identities, the length option, option rules and the name table.
#include <cctype>
#include <cstring>
#include <string>

#include "window_test_util.h"

namespace {

using wt::window_of;

// ---- Known values ------------------------------------------------------

struct Crisp {
    // Becomes the gtest case name, so it has to be unique within the suite and made of letters,
    // digits or underscores.
    const char *name;
    int32_t kind;
    // Bit mask written as a number: the low two bits pick the mode (0 mean, 1 rms, 2 peak), 0x4 is
    // symmetric sampling, 0x8 turns the length argument on and 0x20 keeps the peak in the middle
    // of the record. 0x22 is therefore a peak window in natural order, and 0x2 is the same window
    // with its peak moved to sample 0.
    int32_t options;
    int32_t n;
    // Rows without the 0x8 bit pass 0.0 here, a value that the length option itself would refuse.
    double length;
    std::vector<double> want;
};

class CrispWindow : public ::testing::TestWithParam<Crisp> {};

// rc starts at -1 so that a helper that never stored a status could not pass as success. The
// expected values are rounded to about ten digits, which is why the tolerance is 5e-10 and not
// machine precision.
TEST_P(CrispWindow, MatchesKnownValues) {
    const Crisp &c = GetParam();
    int32_t rc = -1;
    const std::vector<double> w = window_of(c.kind, c.options, c.n, c.length, &rc);
    ASSERT_EQ(rc, 0);
    vt::expect_near(w, c.want, 5e-10);
}

INSTANTIATE_TEST_SUITE_P(
    Catalogue, CrispWindow,
    ::testing::Values(
        Crisp{"HannNatural", 2, 0x22, 8, 0.0, {0, 0.1464466094, 0.5, 0.8535533906, 1, 0.8535533906, 0.5, 0.1464466094}},
        Crisp{
            "HannZeroPhase", 2, 0x2, 8, 0.0, {1, 0.8535533906, 0.5, 0.1464466094, 0, 0.1464466094, 0.5, 0.8535533906}},
        Crisp{
            "Hamming", 3, 0x22, 8, 0.0, {0.08, 0.2147308807, 0.54, 0.8652691193, 1, 0.8652691193, 0.54, 0.2147308807}},
        Crisp{"BartlettPeak", 1, 0x22, 8, 0.0, {0, 0.25, 0.5, 0.75, 1, 0.75, 0.5, 0.25}},
        Crisp{"BartlettOddMean", 1, 0x20, 7, 0.0, {0.28, 0.84, 1.4, 1.96, 1.4, 0.84, 0.28}},
        Crisp{"Flattop",
              9,
              0x22,
              8,
              0.0,
              {-0.0003454511492, -0.02602234404, -0.05828454946, 0.4376125704, 1, 0.4376125704, -0.05828454946,
               -0.02602234404}},
        Crisp{
            "Kaiser70",
            14,
            0x22,
            8,
            0.0,
            {0.0005845129845, 0.05014046697, 0.3026978072, 0.7526058403, 1, 0.7526058403, 0.3026978072, 0.05014046697}},
        Crisp{"Riemann",
              23,
              0x22,
              8,
              0.0,
              {0, 0.3001054387, 0.6366197724, 0.9003163162, 1, 0.9003163162, 0.6366197724, 0.3001054387}},
        Crisp{"Tukey25", 24, 0x22, 8, 0.0, {0, 1, 1, 1, 1, 1, 1, 1}},
        Crisp{"HannLength6", 2, 0x2a, 12, 6.0, {0, 0, 0, 0, 0.25, 0.75, 1, 0.75, 0.25, 0, 0, 0}},
        Crisp{"UniformLength", 0, 0xa, 12, 5.5, {1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0}},
        Crisp{"UniformLengthLonger", 0, 0xa, 4, 9.0, {1, 1, 1, 1}}),
    [](const ::testing::TestParamInfo<Crisp> &i) { return std::string(i.param.name); });

// Hann has mean 0.5 and mean square 0.375 over 8 samples, so dividing by the mean lifts the peak
// to 2 and dividing by the rms lifts it to 1 / sqrt(0.375) = 1.632993. Mean mode does not scale
// the flattop to a mean of exactly 1: it ends at 0.9996403, and the identities further down depend
// on this exception.
TEST(CatalogueWindow, HannPeaksAndFlattopMean) {
    int32_t rc = -1;
    EXPECT_NEAR(wt::peak(window_of(2, 0x20, 8, 0.0, &rc)), 2.0, 1e-12);
    EXPECT_NEAR(wt::peak(window_of(2, 0x21, 8, 0.0, &rc)), 1.632993162, 1e-9);
    EXPECT_NEAR(wt::mean(window_of(9, 0x20, 8, 0.0, &rc)), 0.9996403, 1e-12);
}

// A uniform window leaves the samples as they are, so the default call must not reorder them
// either, unlike the other kinds, whose default order is zero-phase. With the rotate option,
// sample N / 2 moves to the front: for N = 5 that is index 2, giving 3, 4, 5, 1, 2. The sample
// spacing stays 0.5 through both calls.
TEST(CatalogueWindow, UniformOnlyRotatesOnRequest) {
    vt::Vec v;
    vt::set_real(v, {1, 2, 3, 4, 5}, 0.5);
    ASSERT_EQ(dspi_window(v, DSP_WINDOW_UNIFORM, 0), 0);
    EXPECT_EQ(vt::real_of(v), (std::vector<double>{1, 2, 3, 4, 5}));
    ASSERT_EQ(dspi_window(v, DSP_WINDOW_UNIFORM, DSP_WOPT_ROTATE_UNIFORM), 0);
    EXPECT_EQ(vt::real_of(v), (std::vector<double>{3, 4, 5, 1, 2}));
    EXPECT_EQ(v->delta, 0.5);
}

// The window is real, so it scales the real and imaginary parts by the same factor. At i = 2 the
// factor is 0.5, which turns 2 - 3i into 1 - 1.5i. The real and imaginary inputs differ in size
// and sign so that swapped parts or a dropped sign would show.
TEST(CatalogueWindow, ComplexRecordHasBothPartsMultiplied) {
    vt::Vec v;
    vt::set_cplx(v, std::vector<std::complex<double>>(8, {2.0, -3.0}), 0.25);
    ASSERT_EQ(dspi_window(v, DSP_WINDOW_HANN, DSP_WOPT_NORM_PEAK | DSP_WOPT_NO_ROTATE), 0);
    ASSERT_EQ(v->complex, 1);
    EXPECT_EQ(v->delta, 0.25);
    const auto z = vt::cplx_of(v);
    for (int32_t i = 0; i < 8; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / 8.0);
        EXPECT_NEAR(z[i].real(), 2.0 * w, 1e-15);
        EXPECT_NEAR(z[i].imag(), -3.0 * w, 1e-15);
    }
}

// ---- Option rules --------------------------------------------------------

struct Reject {
    const char *name;
    int32_t kind;
    int32_t options;
};

// Each row breaks one rule: mode bits of 3, symmetric sampling on a kind below 14, the length
// option on the triangle or a parametric kind, or a kind outside 0 to 24. The mode check applies
// even to the uniform kind, although its samples would not change.
class RejectedOptions : public ::testing::TestWithParam<Reject> {};

// The length passed is a valid 4.0, so a refusal can only come from the kind or the options. The
// second attempt shows that a failed call leaves no state behind that would let a repeat succeed,
// and the samples are compared after each attempt.
TEST_P(RejectedOptions, FailTwiceAndLeaveTheVectorAlone) {
    const Reject &c = GetParam();
    vt::Vec v;
    vt::set_real(v, {1, 2, 3, 4, 5, 6, 7, 8});
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(dspi_window2(v, c.kind, c.options, 4.0), -1);
        EXPECT_EQ(vt::real_of(v), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}));
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, RejectedOptions,
                         ::testing::Values(Reject{"ModeThree", 2, 3}, Reject{"ModeThreeUniform", 0, 3},
                                           Reject{"HannSymmetric", 2, 0x4}, Reject{"BartlettSymmetric", 1, 0x4},
                                           Reject{"BartlettLength", 1, 0x8}, Reject{"KaiserLength", 14, 0x8},
                                           Reject{"GaussLength", 21, 0xa}, Reject{"RiemannLength", 23, 0x8},
                                           Reject{"TukeyLength", 24, 0x8}, Reject{"UniformSymLength", 0, 0xc},
                                           Reject{"Kind25", 25, 0}, Reject{"KindMinus1", -1, 0x20}),
                         [](const ::testing::TestParamInfo<Reject> &i) { return std::string(i.param.name); });

// This entry point has no length argument, so the length option cannot be honoured and the call
// must fail before any sample is touched. Callers who want a length use dspi_window2.
TEST(CatalogueWindow, WindowWithLengthOptionFailsAtOnce) {
    vt::Vec v;
    vt::set_real(v, {1, 2, 3, 4});
    EXPECT_EQ(dspi_window(v, DSP_WINDOW_HANN, DSP_WOPT_LENGTH), -1);
    EXPECT_EQ(vt::real_of(v), (std::vector<double>{1, 2, 3, 4}));
}

// Kinds 14 to 24 are the ones that take the symmetric option; 0x26 combines it with peak mode and
// natural order. Symmetric sampling puts the centre between samples 3 and 4 for N = 8, so sample i
// must equal sample 7 - i. Default sampling centres on sample 4 and would fail this check.
TEST(CatalogueWindow, SymmetricOptionAcceptedByParametricKinds) {
    for (int32_t kind = 14; kind <= 24; ++kind) {
        int32_t rc = -1;
        const std::vector<double> w = window_of(kind, 0x26, 8, 0.0, &rc);
        ASSERT_EQ(rc, 0) << kind;
        for (int32_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(w[i], w[7 - i]) << kind;
    }
}

// A record without samples is a valid input and not an error: the call returns 0 and the record
// stays empty.
TEST(CatalogueWindow, EmptyRecordSucceeds) {
    vt::Vec v;
    EXPECT_EQ(dspi_window(v, DSP_WINDOW_KAISER90, 0), 0);
    EXPECT_EQ(v->points, 0);
}

// ---- SciPy references ----------------------------------------------------

struct RefWindow {
    int32_t kind;
    int32_t n;
    int32_t options;
    // Index of this window's first value in kRefValues; the window takes the n values from there,
    // so n and offset have to agree with the layout of that table.
    int32_t offset;
};
#include "window_ref.inc"

class ScipyReference : public ::testing::TestWithParam<RefWindow> {};

// The natural-order bit is added here and not taken from the table, because the reference values
// are compared with the centre in the middle of the record. The two pointers into kRefValues act
// as iterators that copy just this window's slice.
TEST_P(ScipyReference, PeakWindowMatches) {
    const RefWindow &r = GetParam();
    int32_t rc = -1;
    const std::vector<double> w = window_of(r.kind, r.options | DSP_WOPT_NO_ROTATE, r.n, 0.0, &rc);
    ASSERT_EQ(rc, 0);
    vt::expect_near(w, std::vector<double>(kRefValues + r.offset, kRefValues + r.offset + r.n), 2e-14);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, ScipyReference, ::testing::ValuesIn(kRefWindows),
                         [](const ::testing::TestParamInfo<RefWindow> &i) {
                             // The kind and length alone can occur twice, once per sampling, so
                             // the Sym suffix keeps the generated case names distinct. gtest
                             // refuses duplicate names.
                             return "Kind" + std::to_string(i.param.kind) + "N" + std::to_string(i.param.n) +
                                    (i.param.options & DSP_WOPT_SYMMETRIC ? "Sym" : "");
                         });

// ---- Normalisation identities --------------------------------------------

struct Norm {
    int32_t kind;
    bool symmetric;
};

class Normalisation : public ::testing::TestWithParam<Norm> {};

// Mean = a0 in mode 0, rms = 1 in mode 1 and, with the default sampling,
// peak = 1 in mode 2, for every length (short windows whose cosine terms
// alias included).
TEST_P(Normalisation, MeanRmsAndPeakHold) {
    const Norm &c = GetParam();
    const int32_t sym = c.symmetric ? DSP_WOPT_SYMMETRIC : 0;
    // The lengths mix odd and even values and start at 1, where the record holds a single sample,
    // so divisions by N or N - 1 meet their smallest case. 255 and 256 check the same identities
    // on an odd and even pair of larger size.
    for (int32_t n : {1, 2, 3, 4, 5, 7, 8, 13, 64, 255, 256}) {
        int32_t rc = -1;
        // The expected mean comes from wt::mode0_mean and not from a plain 1.0, since a kind such
        // as the flattop keeps a leading coefficient slightly off 1.
        const std::vector<double> w0 = window_of(c.kind, DSP_WOPT_NORM_MEAN | sym | DSP_WOPT_NO_ROTATE, n, 0.0, &rc);
        ASSERT_EQ(rc, 0) << n;
        EXPECT_NEAR(wt::mean(w0), wt::mode0_mean(c.kind), 1e-13) << "mean, N = " << n;
        const std::vector<double> w1 = window_of(c.kind, DSP_WOPT_NORM_RMS | sym | DSP_WOPT_NO_ROTATE, n, 0.0, &rc);
        ASSERT_EQ(rc, 0) << n;
        EXPECT_NEAR(wt::rms(w1), 1.0, 1e-13) << "rms, N = " << n;
        const std::vector<double> w2 = window_of(c.kind, DSP_WOPT_NORM_PEAK | sym | DSP_WOPT_NO_ROTATE, n, 0.0, &rc);
        ASSERT_EQ(rc, 0) << n;
        // With symmetric sampling and an even N the centre falls between two samples, so the true
        // maximum of 1 may not be sampled and only an upper bound holds. With default sampling
        // sample N / 2 sits on the centre and must reach 1.
        if (c.symmetric)
            EXPECT_LE(wt::peak(w2), 1.0 + 1e-15) << "peak, N = " << n;
        else
            EXPECT_NEAR(wt::peak(w2), 1.0, 1e-15) << "peak, N = " << n;
    }
}

// Builds 24 default cases and 11 symmetric ones. The symmetric loop starts at 14 because the lower
// kinds refuse that option, and kind 0 is left out of both.
std::vector<Norm> norm_cases() {
    std::vector<Norm> out;
    for (int32_t k = 1; k <= 24; ++k) out.push_back({k, false});
    for (int32_t k = 14; k <= 24; ++k) out.push_back({k, true});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, Normalisation, ::testing::ValuesIn(norm_cases()),
                         [](const ::testing::TestParamInfo<Norm> &i) {
                             return "Kind" + std::to_string(i.param.kind) + (i.param.symmetric ? "Sym" : "");
                         });

// ---- Length option ---------------------------------------------------------

TEST(LengthOption, FullLengthEqualsTheDefaultWindow) {
    // Kinds 2 to 13 are the cosine sums, the kinds that accept the length option besides the
    // uniform one. Each is tried in all three normalisation modes.
    for (int32_t kind = 2; kind <= 13; ++kind) {
        for (int32_t mode = 0; mode < 3; ++mode) {
            int32_t rc = -1;
            const std::vector<double> plain = window_of(kind, mode | 0x20, 16, 0.0, &rc);
            ASSERT_EQ(rc, 0);
            // The second length lies two rounding steps above 16, as a length computed in floating
            // point might. It must behave like the full length and neither be refused nor drop
            // samples.
            for (double length : {16.0, 16.0 * (1.0 + 4e-16)}) {
                const std::vector<double> w = window_of(kind, mode | 0x28, 16, length, &rc);
                ASSERT_EQ(rc, 0);
                vt::expect_near(w, plain, 1e-14);
            }
        }
    }
}

TEST(LengthOption, ShortWindowIsConfinedAndNormalisedOverAllSamples) {
    int32_t rc = -1;
    // Odd length 7 on 16 points: distances up to 3 around the centre 8.
    const std::vector<double> w2 = window_of(DSP_WINDOW_BLACKMAN, 0x2a, 16, 7.0, &rc);
    ASSERT_EQ(rc, 0);
    for (int32_t i = 0; i < 16; ++i) {
        const int32_t d = i > 8 ? i - 8 : 8 - i;
        const double t = 2.0 * M_PI * d / 7.0;
        const double want = d <= 3 ? 0.42 + 0.5 * std::cos(t) + 0.08 * std::cos(2.0 * t) : 0.0;
        EXPECT_NEAR(w2[i], want, 1e-15) << i;
    }
    // The mean is taken over all 16 samples, the cleared ones included. The 7 samples that remain
    // are therefore scaled up until the whole record averages 1; averaging over the window's own
    // extent would give a smaller result. The rms and flattop checks below follow the same rule.
    const std::vector<double> w0 = window_of(DSP_WINDOW_BLACKMAN, 0x28, 16, 7.0, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_NEAR(wt::mean(w0), 1.0, 1e-14);
    const std::vector<double> w1 = window_of(DSP_WINDOW_FLATTOP, 0x29, 16, 10.0, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_NEAR(wt::rms(w1), 1.0, 1e-14);
    const std::vector<double> wf = window_of(DSP_WINDOW_FLATTOP, 0x28, 16, 10.0, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_NEAR(wt::mean(wf), 0.9996403, 1e-14);
}

// With length 8 on 16 points the centre is sample 8, and distances up to 4 would cover samples 4
// to 12, which is nine. Dropping sample 12 brings the count to eight. The result is then lopsided
// by one sample, in the same way as a default window of even N.
TEST(LengthOption, EvenLengthKeepsExactlyThatManySamples) {
    int32_t rc = -1;
    // Hamming has no zeros of its own, so the non-zero samples are counted.
    const std::vector<double> w = window_of(DSP_WINDOW_HAMMING, 0x2a, 16, 8.0, &rc);
    ASSERT_EQ(rc, 0);
    int32_t nonzero = 0;
    // The comparison yields 0 or 1, so the sum counts the samples that are not exactly zero.
    for (double x : w) nonzero += x != 0.0;
    EXPECT_EQ(nonzero, 8);
    EXPECT_EQ(w[12], 0.0);  // the last right-hand sample is cleared
    EXPECT_NE(w[4], 0.0);   // the left one at the same distance stays
}

// A length with no extent (0, negative) or that is not a number has no
// window: the windowing call, the scale factor and the noise bandwidth all
// refuse it, for the uniform kind as for the cosine sums, and write nothing.
struct BadLength {
    const char *name;
    int32_t kind;
    double length;
};

class RefusedLength : public ::testing::TestWithParam<BadLength> {};

TEST_P(RefusedLength, EveryLengthCallFails) {
    const BadLength &c = GetParam();
    vt::Vec v;
    vt::set_real(v, {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(dspi_window2(v, c.kind, DSP_WOPT_LENGTH, c.length), -1);
    EXPECT_EQ(vt::real_of(v), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}));
    // A marker value shared by the three calls below: if one of them stored a result before
    // failing, the final comparison would no longer find 7.
    double out = 7.0;
    EXPECT_EQ(dsp_window2_scale(&out, c.kind, DSP_WOPT_LENGTH, 64, c.length), -1);
    EXPECT_EQ(dsp_window2_scale(&out, c.kind, DSP_WOPT_LENGTH | DSP_WOPT_NORM_RMS, 64, c.length), -1);
    EXPECT_EQ(dsp_window2_enbw(&out, c.kind, 64, c.length), -1);
    EXPECT_EQ(out, 7.0);
}

// Positive infinity is refused as well, although a finite length beyond the record is accepted for
// the uniform kind. Zero and NaN are tried on that kind because it needs no cosine, so the check
// cannot be left to the cosine path.
INSTANTIATE_TEST_SUITE_P(LengthOption, RefusedLength,
                         ::testing::Values(BadLength{"HammingNaN", DSP_WINDOW_HAMMING, std::nan("")},
                                           BadLength{"HammingInfinite", DSP_WINDOW_HAMMING, HUGE_VAL},
                                           BadLength{"HannMinusInfinite", DSP_WINDOW_HANN, -HUGE_VAL},
                                           BadLength{"BlackmanZero", DSP_WINDOW_BLACKMAN, 0.0},
                                           BadLength{"FlattopNegative", DSP_WINDOW_FLATTOP, -3.0},
                                           BadLength{"UniformNaN", DSP_WINDOW_UNIFORM, std::nan("")},
                                           BadLength{"UniformZero", DSP_WINDOW_UNIFORM, 0.0}),
                         [](const ::testing::TestParamInfo<BadLength> &i) { return std::string(i.param.name); });

// ---- Long windows ----------------------------------------------------------

// Windows much longer than the stretch over which running angles and values
// are accumulated, against their closed forms evaluated at every sample
// directly: the peak rows of Hann, Blackman and P601 (a_k cos(2 pi k d / L),
// L = N without the length option) and the triangle 1 - 2 d / N, d the
// distance from the centre N / 2.
struct LongCase {
    int32_t kind;
    int32_t n;
    double length;  // 0: no length option
    // Coefficients a_k, all added with a plus sign because the distance is measured from the
    // centre, where every cosine is 1. The Bartlett rows leave it empty, as their closed form uses
    // none.
    std::vector<double> a;
};

TEST(LongWindow, EverySampleMatchesTheClosedForm) {
    const std::vector<double> hann = {0.5, 0.5};
    const std::vector<double> blackman = {0.42, 0.5, 0.08};
    const std::vector<double> p601 = {0.179324203849725,  0.352952756714861,  0.281965299769994,  0.142511435204976,
                                      0.0385717630030842, 0.0045365638065367, 0.00013797765082358};
    const std::vector<LongCase> cases = {
        {DSP_WINDOW_HANN, 5000, 0.0, hann},   {DSP_WINDOW_BLACKMAN, 4097, 0.0, blackman},
        {DSP_WINDOW_P601, 6144, 0.0, p601},   {DSP_WINDOW_HANN, 6000, 4500.5, hann},
        {DSP_WINDOW_BARTLETT, 5000, 0.0, {}}, {DSP_WINDOW_BARTLETT, 4097, 0.0, {}},
    };
    for (const LongCase &t : cases) {
        const bool with_length = t.length != 0.0;
        int32_t rc = -1;
        const std::vector<double> w = window_of(t.kind, with_length ? 0x2a : 0x22, t.n, t.length, &rc);
        ASSERT_EQ(rc, 0) << t.kind << " " << t.n;
        const int32_t c = t.n / 2;
        // Largest distance that still lies inside the window. For length 4500.5 this is 4500 / 2 =
        // 2250, so samples 750 to 5250 around centre 3000 are kept. Both edge samples are about
        // 3e-8, well above the tolerance, so clearing one of them by mistake would be noticed.
        // Without a length the limit is N, which no distance reaches.
        const int32_t half = with_length ? static_cast<int32_t>(std::floor(t.length)) / 2 : t.n;
        for (int32_t i = 0; i < t.n; ++i) {
            const int32_t d = i > c ? i - c : c - i;
            double want = 0.0;
            if (t.kind == DSP_WINDOW_BARTLETT) {
                want = 1.0 - 2.0 * d / t.n;
            } else if (d <= half) {
                const double len = with_length ? t.length : t.n;
                for (size_t k = 0; k < t.a.size(); ++k)
                    want += t.a[k] * std::cos(2.0 * M_PI * static_cast<double>(k) * d / len);
            }
            // ASSERT stops at the first bad sample; with EXPECT a wrong window could print
            // thousands of failures.
            ASSERT_NEAR(w[i], want, 1e-12) << "kind " << t.kind << ", N " << t.n << ", sample " << i;
        }
    }
}

// ---- Names -----------------------------------------------------------------

TEST(WindowNames, ToStrGivesTheFirstShortName) {
    // The position in this array is the kind number, so the order must follow the numbering. Kinds
    // with several names list just the one that dsp_window_to_str returns.
    const char *first[] = {"Uniform",
                           "Bartlett",
                           "Hann",
                           "Hamming",
                           "Blackman",
                           "Blackman_Harris3",
                           "Blackman_Harris4",
                           "Gausstop",
                           "Flat4",
                           "Flattop",
                           "Flat6",
                           "Flat7",
                           "P501",
                           "P601",
                           "Kaiser70",
                           "Kaiser80",
                           "Kaiser90",
                           "Kaiser100",
                           "Kaiser110",
                           "Kaiser120",
                           "Gauss60",
                           "Gauss70",
                           "Gauss80",
                           "Riemann"};
    for (int32_t k = 0; k < 24; ++k) {
        char buf[32];
        ASSERT_EQ(dsp_window_to_str(k, buf, sizeof buf), 0) << k;
        EXPECT_STREQ(buf, first[k]);
    }
}

// Kind 16 is Kaiser90; a size of 4 leaves room for three letters and the terminator, and a size of
// 1 for the terminator alone. Cutting still counts as success. A size of zero or less, or a null
// buffer, fails and writes nothing.
TEST(WindowNames, ToStrCutsAndRejects) {
    char buf[8] = "xxxxxxx";
    ASSERT_EQ(dsp_window_to_str(16, buf, 4), 0);
    EXPECT_STREQ(buf, "Kai");
    ASSERT_EQ(dsp_window_to_str(2, buf, 1), 0);
    EXPECT_STREQ(buf, "");
    std::strcpy(buf, "keep");
    EXPECT_EQ(dsp_window_to_str(2, buf, 0), -1);
    EXPECT_EQ(dsp_window_to_str(2, buf, -3), -1);
    EXPECT_STREQ(buf, "keep");
    EXPECT_EQ(dsp_window_to_str(2, nullptr, 8), -1);
    // Kind 24 is a valid window but has no name, so it fails here like the unknown 25 and -1. In
    // contrast to a bad size, a bad kind empties the buffer, so a caller who ignores the status
    // prints nothing instead of old text.
    for (int32_t kind : {24, 25, -1}) {
        std::strcpy(buf, "keep");
        EXPECT_EQ(dsp_window_to_str(kind, buf, sizeof buf), -1);
        EXPECT_EQ(buf[0], '\0');
    }
}

struct Named {
    const char *name;
    int32_t kind;
};

// Several names may map to one kind, and kind 24 does not appear. Spellings are stored in mixed
// case; the test below derives the other forms from them.
const Named kShortNames[] = {{"Uniform", 0},    {"Rectangular", 0},
                             {"None", 0},       {"P000", 0},
                             {"Bartlett", 1},   {"Triangular", 1},
                             {"Hann", 2},       {"P110", 2},
                             {"Hamming", 3},    {"P100", 3},
                             {"Blackman", 4},   {"Blackman_Harris3", 5},
                             {"P200", 5},       {"Blackman_Harris4", 6},
                             {"P310", 6},       {"Lowleak", 6},
                             {"Gausstop", 7},   {"P400", 7},
                             {"Flat4", 8},      {"P301", 8},
                             {"Flattop", 9},    {"Flat5", 9},
                             {"P401", 9},       {"Flat6", 10},
                             {"P511", 10},      {"Flat7", 11},
                             {"P611", 11},      {"P501", 12},
                             {"P601", 13},      {"Kaiser70", 14},
                             {"Kaiser80", 15},  {"Kaiser90", 16},
                             {"Kaiser100", 17}, {"Kaiser110", 18},
                             {"Kaiser120", 19}, {"Gauss60", 20},
                             {"Gauss70", 21},   {"Gauss80", 22},
                             {"Riemann", 23},   {"Sinc_Lobe", 23}};

// how = 0 gives lower case, 1 upper case, and any other value alternates from an upper-case first
// letter, so Hann becomes HaNn. The cast to unsigned char is needed because toupper and tolower
// are undefined for negative char values.
std::string cased(const std::string &s, int how) {
    std::string out = s;
    for (size_t i = 0; i < out.size(); ++i) {
        const unsigned char ch = static_cast<unsigned char>(out[i]);
        const bool up = how == 0 ? false : how == 1 ? true : i % 2 == 0;
        out[i] = static_cast<char>(up ? std::toupper(ch) : std::tolower(ch));
    }
    return out;
}

// Every name is looked up bare and with the DSP_WINDOW_ prefix, in three casings each, which makes
// 240 lookups. The prefix goes through cased too, so it must match in any case. Starting kind at
// -7 shows that the call really stores its result, kind 0 included.
TEST(WindowNames, FromStrAcceptsEveryNameInAnyCase) {
    static_assert(sizeof(kShortNames) / sizeof(kShortNames[0]) == 40, "40 short names");
    for (const Named &e : kShortNames) {
        for (const std::string &name : {std::string(e.name), "DSP_WINDOW_" + cased(e.name, 1)}) {
            for (int how = 0; how < 3; ++how) {
                int32_t kind = -7;
                const std::string text = cased(name, how);
                ASSERT_EQ(dsp_window_from_str(text.c_str(), &kind), 0) << text;
                EXPECT_EQ(kind, e.kind) << text;
            }
        }
    }
}

// Only whole names match: a shortened name, extra letters, a trailing space and the bare prefix
// all fail. Failing on a real string sets the kind to 0, which is also the uniform window, so
// callers must test the status and not the kind. A null string fails earlier and leaves the output
// alone.
TEST(WindowNames, FromStrRejectsPartsAndExtensions) {
    for (const char *text : {"Han", "Hannxyz", "", "DSP_WINDOW_", "Hann ", "Kaiser7"}) {
        int32_t kind = -7;
        EXPECT_EQ(dsp_window_from_str(text, &kind), -1) << text;
        EXPECT_EQ(kind, 0) << text;
    }
    int32_t kind = -7;
    EXPECT_EQ(dsp_window_from_str(nullptr, &kind), -1);
    EXPECT_EQ(kind, -7);
    EXPECT_EQ(dsp_window_from_str("Hann", nullptr), -1);
}

}  // namespace
