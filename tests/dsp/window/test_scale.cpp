// Window scale factors and equivalent noise bandwidth.
#include <string>

#include "window_test_util.h"

namespace {

// Checks scale factors and noise bandwidths first against tabulated numbers, then against windows
// generated through wt::window_of and summed sample by sample. The helpers scale and enbw wrap the
// plain calls, record a failure when the return code is not 0 and hand back the number, so value
// tests can compare directly. Tests of the length option and of failures call the library
// functions themselves, because there the return code or an untouched output is what is checked.
double scale(int32_t kind, int32_t options, int32_t n) {
    double s = -99.0;
    EXPECT_EQ(dsp_window_scale(&s, kind, options, n), 0) << kind << " " << options << " " << n;
    return s;
}

double enbw(int32_t kind, int32_t n) {
    // Stays in e if the call fails without writing, so the caller's comparison fails as well. The
    // check below is EXPECT because googletest's ASSERT macros need a void function.
    double e = -99.0;
    EXPECT_EQ(dsp_window_enbw(&e, kind, n), 0) << kind << " " << n;
    return e;
}

// The three numbers of a row depend on each other: enbw equals (mean_scale / rms_scale)^2. For
// Hann, mean 1/2 and mean square 3/8 give 2, sqrt(8/3) = 1.63299 and (3/8) / (1/4) = 1.5, so
// editing one column means editing the others.
struct Known {
    const char *name;
    int32_t kind;
    int32_t n;
    double mean_scale;  // mode 0
    double rms_scale;   // mode 1
    double enbw;
};

class KnownScale : public ::testing::TestWithParam<Known> {};

TEST_P(KnownScale, MatchesPublishedValues) {
    const Known &c = GetParam();
    EXPECT_NEAR(scale(c.kind, 0, c.n), c.mean_scale, 1e-12);
    EXPECT_NEAR(scale(c.kind, 1, c.n), c.rms_scale, 1e-12);
    EXPECT_EQ(scale(c.kind, 2, c.n), 1.0);
    EXPECT_NEAR(enbw(c.kind, c.n), c.enbw, 1e-12);
}

// Bartlett depends on parity: its 7 points are 1/7, 3/7, 5/7, 1, 5/7, 3/7, 1/7, with sum 25/7 and
// mean 25/49, hence 1.96 where 256 points give 2.
INSTANTIATE_TEST_SUITE_P(
    Scale, KnownScale,
    ::testing::Values(Known{"Hann256", 2, 256, 2.0, 1.632993161855452, 1.5},
                      Known{"Hann7", 2, 7, 2.0, 1.632993161855452, 1.5},
                      Known{"Hamming", 3, 256, 1.8518518518518516, 1.586302718920431, 1.362825788751715},
                      Known{"Bartlett256", 1, 256, 2.0, 1.7320243791758554, 1.3333740234375},
                      Known{"Bartlett7", 1, 7, 1.96, 1.697749375254331, 1.3328},
                      Known{"Flattop", 9, 256, 4.6869145, 2.3982350962426406, 3.8193596326113513},
                      Known{"Kaiser70", 14, 256, 2.4904562987157637, 1.856508568141372, 1.7995500702697595},
                      Known{"Uniform", 0, 256, 1.0, 1.0, 1.0}),
    [](const ::testing::TestParamInfo<Known> &i) { return std::string(i.param.name); });

TEST(Scale, BlackmanFamilyBandwidths) {
    EXPECT_NEAR(enbw(DSP_WINDOW_BLACKMAN, 256), 1.7267573696145109, 1e-12);
    EXPECT_NEAR(enbw(DSP_WINDOW_BLACKMAN_HARRIS4, 256), 2.0212325782997134, 1e-12);
}

// The scale factor of a mode is the peak (the centre sample) of the window
// generated in that mode, for every kind and length, short windows whose
// cosine terms alias included.
TEST(Scale, EqualsThePeakOfTheNormalisedWindow) {
    for (int32_t kind = 0; kind <= 24; ++kind) {
        for (int32_t n : {1, 2, 3, 4, 5, 6, 7, 8, 13, 100, 256}) {
            for (int32_t mode = 0; mode < 2; ++mode) {
                int32_t rc = -1;
                // Without rotation the centre sample stays at index n / 2, such as 3 for n = 7,
                // where the peak is read below.
                const std::vector<double> w = wt::window_of(kind, mode | DSP_WOPT_NO_ROTATE, n, 0.0, &rc);
                ASSERT_EQ(rc, 0);
                EXPECT_NEAR(scale(kind, mode, n), w[n / 2], 1e-13 * w[n / 2])
                    << "kind " << kind << " N " << n << " mode " << mode;
            }
        }
    }
}

// ENBW = N sum(w^2) / sum(w)^2 of the peak window, times a0^2 for the flat
// tops.
TEST(Scale, EnbwMatchesTheGeneratedWindow) {
    for (int32_t kind = 0; kind <= 24; ++kind) {
        for (int32_t n : {1, 2, 3, 5, 8, 64, 255}) {
            int32_t rc = -1;
            const std::vector<double> w = wt::window_of(kind, DSP_WOPT_NORM_PEAK | DSP_WOPT_NO_ROTATE, n, 0.0, &rc);
            ASSERT_EQ(rc, 0);
            double s = 0.0, s2 = 0.0;
            for (double x : w) {
                s += x;
                s2 += x * x;
            }
            const double a0 = wt::mode0_mean(kind);
            EXPECT_NEAR(enbw(kind, n), a0 * a0 * n * s2 / (s * s), 1e-12) << "kind " << kind << " N " << n;
        }
    }
}

TEST(Scale, SymmetricParametricKindIsMeasured) {
    int32_t rc = -1;
    const std::vector<double> w = wt::window_of(DSP_WINDOW_GAUSS70, 0x26, 10, 0.0, &rc);
    ASSERT_EQ(rc, 0);
    double s = -1.0;
    ASSERT_EQ(dsp_window_scale(&s, DSP_WINDOW_GAUSS70, DSP_WOPT_SYMMETRIC, 10), 0);
    // The generated window has peak 1, so dividing it by its mean or rms moves the peak to 1 /
    // mean or 1 / rms.
    EXPECT_NEAR(s, 1.0 / wt::mean(w), 1e-14);
    ASSERT_EQ(dsp_window_scale(&s, DSP_WINDOW_GAUSS70, DSP_WOPT_SYMMETRIC | DSP_WOPT_NORM_RMS, 10), 0);
    EXPECT_NEAR(s, 1.0 / wt::rms(w), 1e-14);
}

TEST(Scale, LengthOption) {
    double s = -1.0;
    // Hann over 6 of 12 points sums to 3, so the mean is 1/4 and the scale 4. The squares sum to
    // 2.25, so the bandwidth is 12 * 2.25 / 9 = 3.
    ASSERT_EQ(dsp_window2_scale(&s, DSP_WINDOW_HANN, DSP_WOPT_LENGTH, 12, 6.0), 0);
    EXPECT_NEAR(s, 4.0, 1e-14);
    double e = -1.0;
    ASSERT_EQ(dsp_window2_enbw(&e, DSP_WINDOW_HANN, 12, 6.0), 0);
    EXPECT_NEAR(e, 3.0, 1e-14);
    // Kind 0 with a length: the first ceil(L) samples.
    ASSERT_EQ(dsp_window2_scale(&s, DSP_WINDOW_UNIFORM, DSP_WOPT_LENGTH, 12, 3.0), 0);
    EXPECT_NEAR(s, 4.0, 1e-14);
    ASSERT_EQ(dsp_window2_enbw(&e, DSP_WINDOW_UNIFORM, 12, 3.0), 0);
    EXPECT_NEAR(e, 4.0, 1e-14);
    // Generators that reject the length option.
    EXPECT_EQ(dsp_window2_scale(&s, DSP_WINDOW_BARTLETT, DSP_WOPT_LENGTH, 12, 6.0), -1);
    EXPECT_EQ(dsp_window2_enbw(&e, DSP_WINDOW_KAISER80, 12, 6.0), -1);
    // The plain call refuses the option.
    EXPECT_EQ(dsp_window_scale(&s, DSP_WINDOW_HANN, DSP_WOPT_LENGTH, 12), -1);
}

TEST(Scale, FailuresWriteNothing) {
    double s = -5.0;
    EXPECT_EQ(dsp_window_scale(&s, 30, 0, 16), -1);
    EXPECT_EQ(dsp_window_scale(&s, 30, 1, 16), -1);
    EXPECT_EQ(dsp_window_scale(&s, -1, 0, 16), -1);
    EXPECT_EQ(dsp_window_scale(&s, DSP_WINDOW_HANN, 3, 16), -1);
    EXPECT_EQ(s, -5.0);
    EXPECT_EQ(dsp_window_enbw(&s, 30, 16), -1);
    EXPECT_EQ(s, -5.0);
    EXPECT_EQ(dsp_window_scale(nullptr, DSP_WINDOW_HANN, 0, 16), -1);
    // Mode 2 has the constant answer 1.0, yet a null output is still refused.
    EXPECT_EQ(dsp_window2_scale(nullptr, DSP_WINDOW_HANN, 2, 16, 0.0), -1);
    EXPECT_EQ(dsp_window_enbw(nullptr, DSP_WINDOW_HANN, 16), -1);
    EXPECT_EQ(dsp_window2_enbw(nullptr, DSP_WINDOW_HANN, 16, 8.0), -1);
}

TEST(Scale, PeakModeAndEmptyLengthAreOneForAnyKind) {
    // Kind 30 fails in mode 0 with 16 points, so these successes show that peak mode and an empty
    // length do not depend on a known kind.
    EXPECT_EQ(scale(30, 2, 16), 1.0);
    EXPECT_EQ(scale(30, 0, 0), 1.0);
    EXPECT_EQ(scale(DSP_WINDOW_FLATTOP, 1, -4), 1.0);
}

TEST(Scale, SingleSampleLengthWindow) {
    // Length 1 keeps only the centre sample: rms scale sqrt(N), ENBW N.
    double s = -1.0;
    ASSERT_EQ(dsp_window2_scale(&s, DSP_WINDOW_HANN, DSP_WOPT_LENGTH | 1, 8, 1.0), 0);
    EXPECT_NEAR(s, std::sqrt(8.0), 1e-14);
    double e = -5.0;
    ASSERT_EQ(dsp_window2_enbw(&e, DSP_WINDOW_HANN, 8, 1.0), 0);
    EXPECT_NEAR(e, 8.0, 1e-13);
}

}  // namespace
