// Analysis windows: engine families against their formulas, catalogue
// windows through dsp, the bandwidth measurement against the window's own
// spectrum, the WindowSpec rebuild rules and the lazy window table.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "engine/pipeline/window_spec.h"
#include "engine/pipeline/window_table.h"
#include "engine/pipeline/window_vec.h"
#include "engine/vector/scratch_hold.h"

namespace {

using corvane::WindowVec;

// Power of the window's spectrum at f bins (of an N-point transform),
// relative to DC, by the defining sum.
double relativePower(const WindowVec &w, double f) {
    // The defining sum takes a fractional f, so it can be evaluated between transform bins.
    // Dividing by the squared sum of the samples makes the result exactly 1 at f = 0; the samples
    // must not sum to zero.
    const int n = w.points();
    std::complex<double> acc = 0.0;
    double dc = 0.0;
    for (int i = 0; i < n; ++i) {
        acc += w.data()[i] * std::polar(1.0, -2.0 * M_PI * f * i / n);
        dc += w.data()[i];
    }
    return std::norm(acc) / (dc * dc);
}

// Two-sided bandwidth at levelDb, by bisection on the main lobe.
double exactBandwidth(const WindowVec &w, double levelDb) {
    // levelDb counts downward from DC as a positive number: 3.01 gives a power ratio of about 0.5,
    // 60 gives 1e-6.
    const double t = std::pow(10.0, -0.1 * levelDb);
    double lo = 0.0, hi = 0.0;
    while (relativePower(w, hi) >= t) hi += 0.25;
    // The loop stopped at the first quarter-bin step below the target, so the step before it is
    // still at or above it and the crossing lies between the two.
    lo = hi - 0.25;
    // Sixty halvings take the 0.25-bin bracket below double resolution, so the result carries no
    // step error of its own.
    for (int i = 0; i < 60; ++i) {
        const double mid = 0.5 * (lo + hi);
        (relativePower(w, mid) >= t ? lo : hi) = mid;
    }
    // lo is the offset on one side only; the spectrum of a real window is symmetric about DC, so
    // the full width is twice that.
    return 2.0 * lo;
}

TEST(WindowFamilies, KaiserMatchesTheBesselFormula) {
    // An even length has a sample exactly at the centre, while odd ones do not: for 91 the centre
    // is 45.5, between samples 45 and 46.
    for (int n : {256, 91, 7}) {
        for (double shape : {3.5, 2.0, 6.0}) {
            WindowVec w;
            w.makeFamily(n, corvane::kFamilyKaiser, shape);
            ASSERT_EQ(w.points(), n);
            const double beta = M_PI * shape, c = n / 2.0;
            double top = 0.0;
            std::vector<double> want(n);
            for (int i = 0; i < n; ++i) {
                // u runs from exactly -1 at i = 0 to 1 - 2/n at the last sample, so the root never
                // sees a negative number and the closing endpoint is left out, as in a periodic
                // window.
                const double u = (i - c) / c;
                want[i] = std::cyl_bessel_i(0.0, beta * std::sqrt(1.0 - u * u)) / std::cyl_bessel_i(0.0, beta);
                // For odd lengths the largest sample of the formula falls short of 1, so the
                // expected values are rescaled by it before comparing with a window whose peak is
                // 1.
                top = std::max(top, want[i]);
            }
            // The 26-term series is exact to rounding up to shape 3.5; at 6
            // its last terms still count near 1e-9.
            const double tol = shape > 4.0 ? 1e-9 : 1e-12;
            for (int i = 0; i < n; ++i) EXPECT_NEAR(w.data()[i], want[i] / top, tol) << n << " " << shape << " " << i;
            EXPECT_EQ(w.kind, corvane::kKindEngineFamily);
            EXPECT_EQ(w.family, corvane::kFamilyKaiser);
            EXPECT_EQ(w.shape, shape);
            EXPECT_NEAR(w.peak, 1.0, 1e-15);
        }
    }
}

TEST(WindowFamilies, GaussianAndFigures) {
    const int n = 64;
    WindowVec w;
    w.makeFamily(n, corvane::kFamilyGaussian, 2.5);
    double sum = 0.0, sq = 0.0;
    for (int i = 0; i < n; ++i) {
        // The rounded root of two has to stay as written: the full-precision value would shift
        // samples by up to about 2e-8, far beyond the 1e-15 tolerance.
        const double x = (i - 32.0) * 2.5 * 1.4142136 / n;
        EXPECT_NEAR(w.data()[i], std::exp(-x * x), 1e-15);
        sum += w.data()[i];
        sq += w.data()[i] * w.data()[i];
    }
    EXPECT_NEAR(w.coherentGain, sum / n, 1e-15);
    // Noise bandwidth in bins, which is 1 for a uniform window and grows as the window tapers.
    EXPECT_NEAR(w.enbw, n * sq / (sum * sum), 1e-12);
    WindowVec none;
    none.makeFamily(8, corvane::kFamilyNone, 1.0);
    EXPECT_EQ(none.points(), 8);
    EXPECT_EQ(none.peak, 0.0);
}

TEST(WindowCatalogue, HannInNaturalOrderWithKnownFigures) {
    const int n = 256;
    WindowVec w;
    ASSERT_EQ(w.makeCatalogue(n, 2), 0);
    // The divisor is n, not n - 1: sample 0 is zero and the peak sits at i = 128.
    for (int i = 0; i < n; ++i) EXPECT_NEAR(w.data()[i], 0.5 - 0.5 * std::cos(2 * M_PI * i / n), 1e-12) << i;
    EXPECT_NEAR(w.peak, 1.0, 1e-12);
    EXPECT_NEAR(w.coherentGain, 0.5, 1e-12);
    // The mean square of a Hann window is 3/8 and its mean 1/2, so 0.375 / 0.25 = 1.5.
    EXPECT_NEAR(w.enbw, 1.5, 1e-12);
    EXPECT_EQ(w.kind, 2);
    EXPECT_EQ(w.family, corvane::kFamilyNone);
    EXPECT_EQ(w.shape, 2.5);
    EXPECT_EQ(w.flags, 2);
    // The length is right-aligned in the tag: two spaces precede 256, and three precede 91 in the
    // WindowSpec test.
    EXPECT_STREQ(w.tag(), "Window  256");
}

struct MeasureCase {
    // Becomes the test's name suffix, so it must be unique and hold only letters, digits and
    // underscores.
    const char *what;
    int kind;  // dsp kind, or -1 for the engine Kaiser of shape 3.5
    double level, want, tol;
};

class WindowMeasure : public ::testing::TestWithParam<MeasureCase> {};

TEST_P(WindowMeasure, BandwidthOfKnownWindows) {
    const MeasureCase c = GetParam();
    WindowVec w;
    if (c.kind >= 0)
        w.makeCatalogue(256, c.kind);
    else
        w.makeFamily(256, corvane::kFamilyKaiser, 3.5);
    const double bw = w.measure(c.level);
    EXPECT_NEAR(bw, c.want > 0 ? c.want : exactBandwidth(w, c.level), c.tol);
}

// Published figures (uniform 3 dB: 0.89 bins, Hann 3 dB: 1.44, 6 dB: 2.00)
// and, where the want is 0, the bisection on the window's own spectrum.
INSTANTIATE_TEST_SUITE_P(
    Windows, WindowMeasure,
    ::testing::Values(MeasureCase{"uniform3", 0, 3.01, 0.89, 5e-3}, MeasureCase{"uniform3_exact", 0, 3.01, 0.0, 1e-3},
                      MeasureCase{"hann3", 2, 3.01, 1.44, 3e-3}, MeasureCase{"hann3_exact", 2, 3.01, 0.0, 1e-3},
                      MeasureCase{"hann6", 2, 6.02, 2.0, 2e-3}, MeasureCase{"kaiser3", -1, 3.01, 0.0, 1e-3},
                      MeasureCase{"kaiser60", -1, 60.0, 0.0, 2e-3}),
    [](const auto &info) { return std::string(info.param.what); });

TEST(WindowMeasure, ShapeOutputRelativeToDc) {
    WindowVec w;
    w.makeFamily(256, corvane::kFamilyKaiser, 3.5);
    // At 256/16384 = 1/64 bin per point, 257 points cover 0 to 4 bins with both ends included.
    corvane::DspVector shape(257, false);
    w.measure(3.01, &shape);
    ASSERT_EQ(shape.points(), 257);
    EXPECT_EQ(shape.data()[0], 1.0);
    EXPECT_EQ(shape.meta().xUnit, 10);
    EXPECT_EQ(shape.meta().xStep, 256.0 / 16384.0);
    // These indices stand for 0.25, 1, 1.5625 and 4 bins.
    for (int k : {16, 64, 100, 256}) EXPECT_NEAR(shape.data()[k], relativePower(w, k * 256.0 / 16384.0), 1e-9) << k;
}

TEST(WindowMeasure, ZeroOrEmptyWindowHasNoBandwidth) {
    WindowVec none;
    none.makeFamily(16, corvane::kFamilyNone, 1.0);
    EXPECT_EQ(none.measure(3.01), 0.0);
    WindowVec empty;
    EXPECT_EQ(empty.measure(3.01), 0.0);
}

TEST(WindowSpec, FamilyWindowsReuseTheirStorageCatalogueWindowsAreNew) {
    corvane::WindowSpec windowSpec;
    // The raw pointer is handed over and not deleted here. Its 1000 points leave room for the 91
    // asked for below, so the block can be kept.
    windowSpec.adopt(new WindowVec(1000));
    windowSpec.reusable = 1;
    const double *block = windowSpec.window->data();
    windowSpec.set(91, 12, 3.4);
    windowSpec.prepare();
    ASSERT_NE(windowSpec.window, nullptr);
    EXPECT_EQ(windowSpec.window->data(), block) << "regenerated in place";
    EXPECT_EQ(windowSpec.window->points(), 91);
    EXPECT_EQ(windowSpec.window->shape, 3.4);
    EXPECT_STREQ(windowSpec.window->tag(), "Window   91");
    const WindowVec *same = windowSpec.window;
    windowSpec.prepare();
    EXPECT_EQ(windowSpec.window, same);
    windowSpec.set(91, 6, 3.4);
    windowSpec.prepare();
    EXPECT_EQ(windowSpec.window->family, corvane::kFamilyGaussian);
    windowSpec.set(64, 2, 3.4);
    windowSpec.prepare();
    EXPECT_EQ(windowSpec.window->kind, 2);
    EXPECT_EQ(windowSpec.window->points(), 64);
    // An index beyond the table is not refused: prepare still leaves a window, of the empty
    // family.
    windowSpec.set(64, 99, 3.4);
    windowSpec.prepare();
    EXPECT_EQ(windowSpec.window->family, corvane::kFamilyNone);
}

TEST(WindowTable, SourcesOfEveryIndex) {
    // -1 marks the two entries the engine generates itself, Gaussian at 6 and Kaiser at 12.
    const int kinds[13] = {0, 1, 2, 3, 4, 6, -1, 7, 9, 14, 16, 18, -1};
    for (int i = 0; i < 13; ++i) EXPECT_EQ(corvane::windowSource(i).dspKind, kinds[i]) << i;
    EXPECT_EQ(corvane::windowSource(6).family, corvane::kFamilyGaussian);
    EXPECT_EQ(corvane::windowSource(12).family, corvane::kFamilyKaiser);
    EXPECT_EQ(corvane::windowSource(13).family, corvane::kFamilyNone);
    EXPECT_EQ(corvane::windowSource(-1).family, corvane::kFamilyNone);
}

TEST(WindowTable, EntriesComputeLazilyAndReleaseResets) {
    auto &table = corvane::WindowTable::instance();
    // The table is one shared instance, so it is cleared first in case an earlier user left
    // entries computed.
    table.release();
    const auto *hann = table.entry(2);
    ASSERT_NE(hann, nullptr);
    EXPECT_FALSE(hann->computed);
    // The five figures read 1.0 each until computed.
    EXPECT_EQ(hann->bw3 + hann->bw6 + hann->bw60 + hann->coherentGain + hann->enbw, 5.0);
    const int holds = corvane::scratchHolds();
    table.compute(2);
    EXPECT_EQ(corvane::scratchHolds(), holds) << "the build's hold ends with it";
    EXPECT_TRUE(hann->computed);
    EXPECT_NEAR(hann->bw3, 1.44, 3e-3);
    EXPECT_NEAR(hann->bw6, 2.0, 2e-3);
    EXPECT_GT(hann->bw60, hann->bw6);
    EXPECT_NEAR(hann->coherentGain, 0.5, 1e-12);
    EXPECT_NEAR(hann->enbw, 1.5, 1e-12);
    ASSERT_NE(hann->shape, nullptr);
    EXPECT_STREQ(hann->shape->tag(), "TabWinFdSha");
    EXPECT_EQ(hann->shape->points(), 257);
    EXPECT_FALSE(table.entry(3)->computed) << "only the entry asked for";
    // 13, one past the last index, asks for every entry, whereas entry(13) below yields null.
    table.compute(13);
    for (int i = 0; i < 13; ++i) {
        EXPECT_TRUE(table.entry(i)->computed) << i;
        EXPECT_GT(table.entry(i)->bw60, table.entry(i)->bw3) << i;
    }
    EXPECT_EQ(table.entry(13), nullptr);
    table.release();
    // The entry pointer is still read after release, which resets the entry in place; its shape
    // vector is dropped, so a saved shape pointer must not be used past this point.
    EXPECT_FALSE(hann->computed);
    EXPECT_EQ(hann->shape, nullptr);
    EXPECT_EQ(hann->bw3, 1.0);
}

}  // namespace
