// Signal lock over engine vectors: the window shape as "DirWinFdSha" (257
// points, xStep from its x axis), spectra whose yUnit selects dB or linear
// power, views, and a shape vector that changes after configuration.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/correction/siglock.h"
#include "engine/vector/dsp_vector.h"
#include "window_shape.h"

namespace {

using corvane::DspVector;
using corvane::SiglockFactory;
using corvane::SiglockRecord;

constexpr double kBinsPerUnit = 128.0 / 91;

struct VectorSetup {
    sltest::Measured m;
    std::vector<double> window;
    DspVector shape{sltest::kShapePoints, false};
    VectorSetup() {
        const sltest::StartupWindow sw = sltest::startupWindow();
        m = sltest::kaiserShape(sw.shape);
        window = sltest::kaiserWindow(sw.length, sw.shape);
        shape.setTag("DirWinFdSha");
        shape.copyFromHost(m.shape.data());
        shape.setAxisX(corvane::kXOther, 0.0, m.xStep);
    }
    // Linear power of tones over a floor of 1e-9.
    std::vector<double> power(int bins, std::initializer_list<std::pair<double, double>> tones) const {
        std::vector<double> p(bins, 1e-9);
        for (const auto &t : tones) sltest::addTone(p, window, 128, t.first, t.second);
        return p;
    }
};

// A real spectrum vector holding the values, with the given y unit.
void fillSpectrum(DspVector &v, const std::vector<double> &values, int32_t yUnit) {
    v.reshape(static_cast<int32_t>(values.size()), false, false);
    v.copyFromHost(values.data());
    v.setAxisY(yUnit, 0.0, 1.0);
}

void expectSameLock(const SiglockRecord &a, const SiglockRecord &b) {
    EXPECT_EQ(a.found, b.found);
    EXPECT_EQ(a.peakBin, b.peakBin);
    EXPECT_EQ(a.peakOffset, b.peakOffset);
    EXPECT_EQ(a.firstBin, b.firstBin);
    EXPECT_EQ(a.lastBin, b.lastBin);
    EXPECT_EQ(a.peakLevel, b.peakLevel);
}

TEST(SiglockVector, SameLocksAsThePlainArrays) {
    VectorSetup s;
    SiglockFactory fv, fa;
    fv.configureShape(&s.shape, kBinsPerUnit);
    fa.configureShape(sltest::view(s.m), kBinsPerUnit);
    ASSERT_TRUE(fv.configured());
    EXPECT_EQ(fv.shapeVector(), &s.shape);
    EXPECT_STREQ(fv.identity.name(), "SiglockFactory");
    EXPECT_EQ(fv.farTest().ratioLow, fa.farTest().ratioLow);
    EXPECT_EQ(fv.samplesPerBin(), fa.samplesPerBin());

    const std::vector<double> p = s.power(101, {{35.3, 0.25}, {62.8, 0.1}});
    const std::vector<double> db = sltest::toDb(p);
    for (const int32_t unit : {corvane::kYDecibel, corvane::kYLinearPower}) {
        const bool isDb = unit == corvane::kYDecibel;
        DspVector spectrum;
        fillSpectrum(spectrum, isDb ? db : p, unit);
        SiglockRecord rv[SiglockFactory::kRecordCount], ra[SiglockFactory::kRecordCount];
        ASSERT_EQ(corvane::searchStepLocks(fv, rv, SiglockFactory::kRecordCount, spectrum, 60), 2);
        EXPECT_EQ(fv.dbMode(), isDb);
        ASSERT_EQ(corvane::searchStepLocks(fa, ra, SiglockFactory::kRecordCount, sltest::view(isDb ? db : p, isDb), 60),
                  2);
        for (int i = 0; i < 2; ++i) expectSameLock(rv[i], ra[i]);
    }
}

// Any unit but dB is read as linear power (the raw default included).
TEST(SiglockVector, OnlyUnitOneIsDecibels) {
    VectorSetup s;
    SiglockFactory f;
    f.configureShape(&s.shape, kBinsPerUnit);
    const std::vector<double> p = s.power(51, {{25.3, 0.3}});
    for (const int32_t unit : {corvane::kYRaw, corvane::kYLinear, corvane::kYPowerRatio}) {
        DspVector spectrum;
        fillSpectrum(spectrum, p, unit);
        SiglockRecord r;
        ASSERT_TRUE(f.findLock(r, 0, 50, spectrum, true)) << unit;
        EXPECT_FALSE(f.dbMode());
        EXPECT_NEAR(10 * std::log10(r.peakLevel), 10 * std::log10(0.09), 0.03);
    }
}

// Bins are counted from the view start, and the one-shot view stays for the
// next search of the same spectrum.
TEST(SiglockVector, SpectrumViewIsReadNotConsumed) {
    VectorSetup s;
    SiglockFactory f;
    f.configureShape(&s.shape, kBinsPerUnit);
    DspVector spectrum;
    fillSpectrum(spectrum, sltest::toDb(s.power(101, {{35.3, 0.25}, {62.8, 0.1}})), corvane::kYDecibel);
    spectrum.setView(20, 60, 1);
    SiglockRecord r;
    ASSERT_TRUE(f.findLock(r, 0, 59, spectrum, true));
    EXPECT_EQ(r.peakBin, 15);
    ASSERT_TRUE(f.findLock(r, r.lastBin + 1, 59, spectrum, true));
    EXPECT_EQ(r.peakBin, 43);
    EXPECT_TRUE(spectrum.hasView());
}

TEST(SiglockVector, ComplexOrEmptySpectrumFindsNothing) {
    VectorSetup s;
    SiglockFactory f;
    f.configureShape(&s.shape, kBinsPerUnit);
    DspVector spectrum;
    fillSpectrum(spectrum, s.power(51, {{25.3, 0.3}}), corvane::kYLinearPower);
    SiglockRecord r;
    ASSERT_TRUE(f.findLock(r, 0, 50, spectrum, true));
    spectrum.toComplex();
    EXPECT_FALSE(f.findLock(r, 0, 50, spectrum, true));
    DspVector empty;
    EXPECT_FALSE(f.findLock(r, 0, 50, empty, true));
    EXPECT_EQ(corvane::searchStepLocks(f, &r, 1, empty, 51), 0);
}

// The same vector with the same fingerprint keeps its thresholds, but the
// walks always read the vector's current storage: a shape emptied or
// shortened after configuration is never read past its end.
TEST(SiglockVector, ShapeVectorChangedAfterConfiguration) {
    VectorSetup s;
    SiglockFactory f;
    f.configureShape(&s.shape, kBinsPerUnit);
    const double low = f.farTest().ratioLow;
    s.shape.data()[120] *= 0.01;
    f.configureShape(&s.shape, kBinsPerUnit);
    EXPECT_EQ(f.farTest().ratioLow, low);

    DspVector spectrum;
    fillSpectrum(spectrum, sltest::toDb(s.power(51, {{25.3, 0.3}})), corvane::kYDecibel);
    SiglockRecord r;
    s.shape.reshape(30, false, false);  // the block stays, 30 points of it in use
    s.shape.fill(0.0);
    EXPECT_EQ(f.shape().count, 30);
    EXPECT_EQ(f.shape().values, s.shape.data());
    ASSERT_TRUE(f.findLock(r, 0, 50, spectrum, true));
    EXPECT_TRUE(std::isfinite(r.peakOffset));
    EXPECT_EQ(r.peakLevel, spectrum.data()[r.peakBin]);  // zero loss: the bin value
    s.shape.reshape(0, false, true);
    EXPECT_FALSE(f.findLock(r, 0, 50, spectrum, true));
    // A null or too short vector leaves the factory unconfigured.
    f.configureShape(nullptr, kBinsPerUnit);
    EXPECT_FALSE(f.configured());
    f.configureShape(&s.shape, kBinsPerUnit);
    EXPECT_FALSE(f.configured());
}

TEST(SiglockVector, CorrectionAtPeakThroughAVector) {
    SiglockFactory f;
    std::vector<double> values = {0.0, 1.0, 3.0, 6.0};
    DspVector corr(values.data(), 4, false, true);
    SiglockRecord r;
    r.peakBin = 1;
    r.peakOffset = 0.25;
    EXPECT_EQ(f.correctionAtPeak(r, corr), 1.5);
    EXPECT_EQ(r.peakCorrection, 1.5);
    corr.setView(1, 3, 1);  // bin 1 of the view is value 3.0, bin 0 is 1.0
    r.peakOffset = -0.5;
    EXPECT_EQ(f.correctionAtPeak(r, corr), 2.0);
    corr.toComplex();
    EXPECT_EQ(f.correctionAtPeak(r, corr), 0.0);
}

}  // namespace
