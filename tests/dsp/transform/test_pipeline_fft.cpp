// Calibrated spectrum pipelines dsph_fft and dsph_dft: amplitudes against
// direct sums, calibration with every window kind, round trips.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/vec_util.h"
#include "transform_ref.h"

namespace {

using tref::cd;
const double kPi = 3.14159265358979323846;

std::vector<double> cosine(int32_t n, double cycles_per_sample) {
    std::vector<double> x(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) x[i] = std::cos(2.0 * kPi * cycles_per_sample * i);
    return x;
}

// Natural-order window of n samples (length x) as the pipeline uses it.
std::vector<double> window_natural(int32_t kind, int32_t n, double x) {
    vt::Vec w;
    vt::set_real(w, std::vector<double>(static_cast<size_t>(n), 1.0));
    const int32_t opts = (kind == 0 || kind == 1 || kind >= 14) ? 0x20 : 0x28;
    EXPECT_EQ(dspi_window2(w, kind, opts, x), 0);
    return vt::real_of(w);
}

// The spectrum a calibrated pipeline should give, from its definition:
// X[k] = g sum_i w[i] x[i] e^(-j 2 pi k (i - c) / P), phase referenced to
// the window centre c (0 for the unrotated kind 0), for k = 0 .. P/2
// (single-sided) or k = -P/2 .. P/2 - 1 (two-sided, DC in the middle).
std::vector<cd> expected_spectrum(const std::vector<cd> &x, const std::vector<double> &w, int32_t p, int32_t c,
                                  double g, bool two_sided) {
    std::vector<cd> out;
    const int32_t k0 = two_sided ? -p / 2 : 0;
    const int32_t k1 = two_sided ? p / 2 - 1 : p / 2;
    for (int32_t k = k0; k <= k1; ++k) {
        cd acc = 0.0;
        for (size_t i = 0; i < x.size(); ++i) {
            const double ang = -2.0 * kPi * k * (static_cast<double>(i) - c) / p;
            acc += w[i] * x[i] * cd(std::cos(ang), std::sin(ang));
        }
        out.push_back(g * acc);
    }
    return out;
}

std::vector<cd> as_cplx(const std::vector<double> &x) { return std::vector<cd>(x.begin(), x.end()); }

// Random samples in v (real or complex); returns them as complex values.
std::vector<cd> random_input(dsp_vec *v, int32_t n, bool complex_input, uint32_t seed, double delta) {
    if (complex_input) {
        const std::vector<cd> x = tref::random_cplx(n, seed);
        vt::set_cplx(v, x, delta);
        return x;
    }
    const std::vector<double> r = tref::random_real(n, seed);
    vt::set_real(v, r, delta);
    return as_cplx(r);
}

TEST(SpectrumFft, UnitCosineReadsOneAndInverseRestores) {
    vt::Vec src, bins, back;
    const std::vector<double> x = cosine(1024, 100.0 / 1024.0);
    vt::set_real(src, x, 0.001);
    ASSERT_EQ(dsph_fft(src, bins, 0, 1.0, DSP_WINDOW_UNIFORM, 0), 0);
    ASSERT_EQ(bins->points, 513);
    ASSERT_EQ(bins->complex, 1);
    EXPECT_DOUBLE_EQ(bins->delta, 0.9765625);
    EXPECT_NEAR(std::abs(vt::cplx_of(bins)[100]), 1.0, 1e-12);
    ASSERT_EQ(dsph_fft(bins, back, 0, 1.0, DSP_WINDOW_UNIFORM, 0x01), 0);
    ASSERT_EQ(back->points, 1024);
    EXPECT_EQ(back->complex, 0);
    EXPECT_NEAR(back->delta, 0.001, 1e-18);
    for (int32_t i = 0; i < 1024; ++i) ASSERT_NEAR(back->data[i], x[i], 1e-13) << i;
}

TEST(SpectrumFft, HannOnAPaddedRecordStaysCalibrated) {
    vt::Vec src, bins;
    vt::set_real(src, cosine(1000, 100.0 / 1024.0), 0.001);
    ASSERT_EQ(dsph_fft(src, bins, 0, 1.0, DSP_WINDOW_HANN, 0), 0);
    ASSERT_EQ(bins->points, 513);
    double peak = 0.0;
    for (const cd &z : vt::cplx_of(bins)) peak = std::fmax(peak, std::abs(z));
    EXPECT_NEAR(peak, 1.0, 2e-8);
}

// Leakage of the cosine's negative-frequency image into bin k: the
// magnitude of the mean-normalised window's own spectrum 2k bins away.
double image_leakage(int32_t kind, int32_t n, int32_t k) {
    const std::vector<double> w = window_natural(kind, n, n);
    cd acc = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const double ang = -2.0 * kPi * 2.0 * k * (i - n / 2) / n;
        acc += w[i] * cd(std::cos(ang), std::sin(ang));
    }
    return std::abs(acc) / n;
}

// A unit cosine centred on bin 64 reads the window's coherent gain (1, or
// a0 for the flat tops) through both pipelines, for every kind, to within
// the window's own leakage.
class CalibratedKind : public ::testing::TestWithParam<int32_t> {};

TEST_P(CalibratedKind, UnitCosineReadsTheCoherentGain) {
    const int32_t kind = GetParam();
    static const double flat_a0[] = {0.9994484, 0.9996403, 0.999760855, 0.999820406, 0.99974762, 0.999813874};
    const double gain = kind >= 8 && kind <= 13 ? flat_a0[kind - 8] : 1.0;
    for (int32_t n : {512, 480}) {
        vt::Vec src, bins;
        vt::set_real(src, cosine(n, 64.0 / n));
        if (n == 512) {
            ASSERT_EQ(dsph_fft(src, bins, 0, 1.0, kind, 0), 0);
        } else {
            ASSERT_EQ(dsph_dft(src, bins, kind, 0), 0);
        }
        ASSERT_EQ(bins->points, n / 2 + 1);
        const double tol = image_leakage(kind, n, 64) + 1e-12;
        EXPECT_LT(tol, 1e-4);
        EXPECT_NEAR(std::abs(vt::cplx_of(bins)[64]), gain, tol) << "kind " << kind << " N " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Spectrum, CalibratedKind, ::testing::Range(0, 25),
                         [](const ::testing::TestParamInfo<int32_t> &i) { return "Kind" + std::to_string(i.param); });

struct Shape {
    const char *name;
    int32_t points;
    bool complex_input;
    int32_t m;
    double f;
    int32_t kind;
    int32_t options;
};

class PipelineShape : public ::testing::TestWithParam<Shape> {};

// dsph_fft against the defining sum of its spectrum.
TEST_P(PipelineShape, MatchesTheDefiningSum) {
    const Shape &s = GetParam();
    vt::Vec src, bins;
    std::vector<cd> x = random_input(src, s.points, s.complex_input, 7, 0.5);
    ASSERT_EQ(dsph_fft(src, bins, s.m, s.f, s.kind, s.options), 0);

    const bool whole = (s.options & 0x94) != 0;
    const int32_t m = whole || s.m <= 0 ? s.points : s.m;
    int32_t p = 1;
    while (p < m) p *= 2;
    const double f = whole || s.f <= 0.0 || s.f > 1.0 ? 1.0 : s.f;
    const double xlen = std::fmin(p * f, s.points);
    const int32_t n = static_cast<int32_t>(std::ceil(xlen - 1e-12));
    x.resize(static_cast<size_t>(n));
    const bool raw = (s.options & 0x80) != 0;
    const bool rotated = !raw && (s.kind != 0 || (s.options & 0x14) != 0);
    const bool two_sided = (s.options & 0x02) != 0 || s.complex_input || raw;
    const std::vector<double> w =
        raw || (s.options & 0x08) ? std::vector<double>(static_cast<size_t>(n), 1.0) : window_natural(s.kind, n, xlen);
    double g = raw ? 1.0 / p : (s.options & 0x04) ? 1.0 : (s.options & 0x02) ? 1.0 / n : 2.0 / n;
    std::vector<cd> want = expected_spectrum(x, w, p, rotated ? n / 2 : 0, g, two_sided);
    if (raw) {  // natural bin order, no centring
        std::vector<cd> natural(want.begin() + p / 2, want.end());
        natural.insert(natural.end(), want.begin(), want.begin() + p / 2);
        want = natural;
    }
    const std::vector<cd> got = vt::cplx_of(bins);
    EXPECT_LT(tref::rel_err(got, want), 1e-13);
    EXPECT_DOUBLE_EQ(bins->delta, 1.0 / (p * 0.5));
}

INSTANTIATE_TEST_SUITE_P(
    Spectrum, PipelineShape,
    ::testing::Values(
        Shape{"UniformPadded", 12, false, 0, 1.0, 0, 0}, Shape{"HannPadded", 12, false, 0, 1.0, 2, 0},
        Shape{"HannLongerTransform", 12, false, 40, 1.0, 2, 0}, Shape{"HannFraction", 20, false, 16, 0.5, 2, 0},
        Shape{"HannFractionalLength", 20, false, 16, 0.6, 2, 0}, Shape{"FlattopTwoSided", 12, false, 0, 1.0, 9, 0x02},
        Shape{"UniformRotated", 12, false, 0, 1.0, 0, 0x10}, Shape{"ZeroPhaseSum", 12, false, 64, 0.3, 3, 0x04},
        Shape{"KaiserWholeRecord", 12, false, 0, 1.0, 14, 0}, Shape{"TriangleTwoSided", 13, false, 0, 1.0, 1, 0x02},
        Shape{"PreWindowed", 12, false, 0, 1.0, 2, 0x08}, Shape{"ComplexHann", 12, true, 0, 1.0, 2, 0},
        Shape{"ComplexUniform", 16, true, 0, 1.0, 0, 0}, Shape{"RawReal", 12, false, 40, 0.5, 2, 0x80},
        Shape{"RawComplex", 12, true, 0, 1.0, 0, 0x80},
        // Kinds without a length form, on a whole number of samples.
        Shape{"KaiserFraction", 20, false, 16, 0.5, 14, 0}, Shape{"TriangleZeroPhase", 12, false, 0, 1.0, 1, 0x04},
        Shape{"GaussComplexRotated", 12, true, 0, 1.0, 21, 0x10}),
    [](const ::testing::TestParamInfo<Shape> &i) { return std::string(i.param.name); });

// Forward then inverse restores the record and its delta (kind 0, or a
// pre-windowed record of any kind: the window is not divided out).
struct Trip {
    int32_t points;
    bool complex_input;
    int32_t kind;
    int32_t options;
    double inverse_f;
};

class RoundTrip : public ::testing::TestWithParam<Trip> {};

void check_restored(const dsp_vec *back, const std::vector<cd> &x, bool complex_input) {
    ASSERT_EQ(back->points, static_cast<int32_t>(x.size()));
    const std::vector<cd> got = vt::cplx_of(back);
    EXPECT_LT(tref::rel_err(got, x), 1e-13);
    if (!complex_input) {
        for (const cd &z : got) EXPECT_NEAR(z.imag(), 0.0, 1e-13);
    }
    EXPECT_NEAR(back->delta, 0.25, 1e-16);
}

int32_t inverse_options(const Trip &t) {
    int32_t inv = t.options | 0x01;
    // A complex forward without 0x02 still gives a two-sided spectrum.
    if (t.complex_input && (t.options & 0x82) == 0) inv |= 0x20;
    return inv;
}

TEST_P(RoundTrip, DsphFft) {
    const Trip &t = GetParam();
    vt::Vec src, bins, back;
    const std::vector<cd> x = random_input(src, t.points, t.complex_input, 11, 0.25);
    ASSERT_EQ(dsph_fft(src, bins, 0, 1.0, t.kind, t.options), 0);
    ASSERT_EQ(dsph_fft(bins, back, 0, t.inverse_f, t.kind, inverse_options(t)), 0);
    check_restored(back, x, t.complex_input);
}

TEST_P(RoundTrip, DsphFftInPlace) {
    const Trip &t = GetParam();
    vt::Vec v;
    const std::vector<cd> x = random_input(v, t.points, t.complex_input, 17, 0.25);
    ASSERT_EQ(dsph_fft(v, v, 0, 1.0, t.kind, t.options), 0);
    ASSERT_EQ(dsph_fft(v, v, 0, t.inverse_f, t.kind, inverse_options(t)), 0);
    check_restored(v, x, t.complex_input);
}

TEST_P(RoundTrip, DsphDftInPlace) {
    const Trip &t = GetParam();
    for (int32_t n : {t.points - 3, t.points - 4}) {  // odd and even lengths
        vt::Vec v;
        const std::vector<cd> x = random_input(v, n, t.complex_input, 13, 0.25);
        ASSERT_EQ(dsph_dft(v, v, t.kind, t.options), 0);
        const int32_t odd = n % 2 != 0 && !t.complex_input && (t.options & 0x82) == 0 ? 0x40 : 0;
        ASSERT_EQ(dsph_dft(v, v, t.kind, inverse_options(t) | odd), 0);
        check_restored(v, x, t.complex_input);
    }
}

std::vector<Trip> trips() {
    std::vector<Trip> out;
    for (bool cplx : {false, true}) {
        for (int32_t opts : {0x00, 0x02, 0x04, 0x10, 0x12, 0x14, 0x80}) {
            out.push_back({16, cplx, 0, opts, 1.0});
            out.push_back({16, cplx, 0, opts | 0x08, 1.0});
            out.push_back({16, cplx, 6, opts | 0x08, 1.0});
        }
        // 12 samples padded to 16 come back with the fraction 12/16.
        out.push_back({12, cplx, 0, 0x00, 0.75});
        out.push_back({12, cplx, 0, 0x02, 0.75});
        out.push_back({12, cplx, 2, 0x08, 0.75});
        out.push_back({12, cplx, 24, 0x0a, 0.75});
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Spectrum, RoundTrip, ::testing::ValuesIn(trips()),
                         [](const ::testing::TestParamInfo<Trip> &i) {
                             const Trip &t = i.param;
                             return std::string(t.complex_input ? "Complex" : "Real") + std::to_string(t.points) +
                                    "Kind" + std::to_string(t.kind) + "Opt" + std::to_string(t.options);
                         });

TEST(SpectrumFft, DftAgainstTheDefiningSum) {
    for (int32_t opts : {0x00, 0x02, 0x04}) {
        const std::vector<double> r = tref::random_real(15, 3);
        vt::Vec src, bins;
        vt::set_real(src, r, 2.0);
        ASSERT_EQ(dsph_dft(src, bins, DSP_WINDOW_BLACKMAN, opts), 0);
        const std::vector<double> w = window_natural(DSP_WINDOW_BLACKMAN, 15, 15.0);
        const double g = opts == 0x04 ? 1.0 : opts == 0x02 ? 1.0 / 15 : 2.0 / 15;
        // N = 15: single-sided bins 0 .. 7, two-sided bins -7 .. 7.
        std::vector<cd> want;
        const int32_t k0 = opts == 0x02 ? -7 : 0;
        for (int32_t k = k0; k <= 7; ++k) {
            cd acc = 0.0;
            for (int32_t i = 0; i < 15; ++i) {
                const double ang = -2.0 * kPi * k * (i - 7) / 15.0;
                acc += w[i] * r[i] * cd(std::cos(ang), std::sin(ang));
            }
            want.push_back(g * acc);
        }
        EXPECT_LT(tref::rel_err(vt::cplx_of(bins), want), 1e-13) << opts;
        EXPECT_DOUBLE_EQ(bins->delta, 1.0 / 30.0);
    }
}

TEST(SpectrumFft, Failures) {
    vt::Vec src, dst;
    vt::set_real(src, tref::random_real(20, 1));
    EXPECT_EQ(dsph_fft(nullptr, dst, 0, 1.0, 0, 0), -1);
    EXPECT_EQ(dsph_fft(src, nullptr, 0, 1.0, 0, 0), -1);
    EXPECT_EQ(dsph_dft(nullptr, dst, 0, 0), -1);
    EXPECT_EQ(dsph_dft(src, nullptr, 0, 0x01), -1);
    EXPECT_EQ(dsph_fft(src, dst, 0, 1.0, 25, 0), -1);  // unknown kind
    EXPECT_EQ(dsph_dft(src, dst, -2, 0), -1);
    EXPECT_EQ(dsph_fft(src, dst, 16, 0.6, DSP_WINDOW_KAISER70, 0), -1);  // no fractional Kaiser
    EXPECT_EQ(dsph_fft(src, dst, 16, 0.5, DSP_WINDOW_KAISER70, 0), 0);   // 8 whole samples
    EXPECT_EQ(dsph_fft(src, dst, 0x7fffffff, 1.0, 0, 0), -1);            // transform beyond 2^30
    // A half spectrum of 12 bins implies 22 samples: padded to 32, fine;
    // of 1 bin no real signal at all.
    vt::Vec one;
    vt::set_cplx(one, {{1.0, 0.0}});
    EXPECT_EQ(dsph_fft(one, dst, 0, 1.0, 0, 0x01), -1);
}

// A half spectrum whose implied record (2 points - 2 samples) is longer
// than 2^30 fails before anything is read or written, also where
// 2 points - 2 no longer fits 32 bits.  The record borrows a short array:
// nothing may look at its samples.
TEST(SpectrumFft, InverseOfAHalfSpectrumBeyondTheLargestTransformFails) {
    std::vector<double> bins(8, 1.0);
    for (int32_t points : {(1 << 29) + 2, (1 << 30) + 1, (1 << 30) + 2, 0x7fffffff}) {
        dsp_vec src;
        dsp_init(&src);
        src.data = bins.data();
        src.points = points;
        src.complex = 1;
        vt::Vec dst;
        EXPECT_EQ(dsph_fft(&src, dst, 0, 1.0, 0, 0x01), -1) << points;
        EXPECT_EQ(dst->points, 0) << points;
        EXPECT_EQ(dsph_fft(&src, dst, 0, 1.0, DSP_WINDOW_HANN, 0x05), -1) << points;
        EXPECT_EQ(dst->points, 0) << points;
    }
}

TEST(SpectrumFft, SourceIsNotChanged) {
    const std::vector<double> r = tref::random_real(20, 5);
    vt::Vec src, dst;
    vt::set_real(src, r, 0.5);
    ASSERT_EQ(dsph_fft(src, dst, 0, 1.0, DSP_WINDOW_HANN, 0), 0);
    ASSERT_EQ(dsph_dft(src, dst, DSP_WINDOW_HANN, 0), 0);
    EXPECT_EQ(vt::real_of(src), r);
    EXPECT_EQ(src->delta, 0.5);
}

}  // namespace
