// Signal lock: acceptance thresholds from a measured Kaiser window shape,
// the lock search with its edge rules, the fractional-peak and scalloping
// estimates against tones synthesised from the defining sum, and the lock
// search over a step's band.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/correction/siglock.h"
#include "window_shape.h"

namespace {

using corvane::LobeTest;
using corvane::ShapeView;
using corvane::SiglockFactory;
using corvane::SiglockRecord;
using corvane::SpectrumView;
using sltest::Measured;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kFftSize = 128;

const sltest::StartupWindow &startup() {
    static const sltest::StartupWindow sw = sltest::startupWindow();
    return sw;
}
const Measured &startupShape() {
    static const Measured m = sltest::kaiserShape(startup().shape);
    return m;
}
const Measured &plainShape() {
    static const Measured m = sltest::kaiserShape(3.5);
    return m;
}

double powerDb(double amp) { return 10.0 * std::log10(amp * amp); }

// Exponentially distributed noise power of the given mean, reproducible on
// every platform (raw generator output, no library distribution).
std::vector<double> noise(int n, double mean, uint32_t seed) {
    std::mt19937 gen(seed);
    std::vector<double> p(n);
    for (double &v : p) v = -mean * std::log((gen() + 0.5) / 4294967296.0);
    return p;
}

// The startup plan's analysis situation: 91-sample window, 128-point FFT.
struct StartupTones {
    std::vector<double> window = sltest::kaiserWindow(startup().length, startup().shape);
    SiglockFactory factory;
    StartupTones() { factory.configureShape(sltest::view(startupShape()), kFftSize / startup().length); }
    // A flat floor of 1e-9 (70 dB below the tones) that hides the window's
    // far sidelobes, as receiver noise does.
    std::vector<double> spectrum(int bins, const std::vector<std::pair<double, double>> &tones) const {
        std::vector<double> p(bins, 1e-9);
        for (const auto &t : tones) sltest::addTone(p, window, static_cast<int>(kFftSize), t.first, t.second);
        return p;
    }
};

TEST(SiglockShape, StartupWindowIsTheAdjustedKaiser) {
    EXPECT_EQ(startup().length, 91);
    EXPECT_LT(startup().shape, 3.5);
    EXPECT_GT(startup().shape, 3.4);
    const Measured &m = startupShape();
    ASSERT_EQ(m.shape.size(), 257u);
    EXPECT_EQ(m.shape[0], 1.0);
    EXPECT_DOUBLE_EQ(m.xStep, 1.0 / 64);
}

// ---------------------------------------------------------------------------
// A windowed tone at any fractional offset: one lock, its corrected level the
// tone's power and its position the tone's frequency.

struct AccuracyCase {
    const char *name;
    int windowLength;
    bool startupShape;  // the adjusted startup shape, else shape 3.5
    bool db;
    int lobeBins;
    int midDistance;
};

class SiglockAccuracy : public ::testing::TestWithParam<AccuracyCase> {};

TEST_P(SiglockAccuracy, LevelAndPositionAtAnyOffset) {
    const AccuracyCase &c = GetParam();
    const double shapeParam = c.startupShape ? startup().shape : 3.5;
    const Measured &m = c.startupShape ? startupShape() : plainShape();
    const std::vector<double> w = sltest::kaiserWindow(c.windowLength, shapeParam);
    SiglockFactory f;
    f.configureShape(sltest::view(m), kFftSize / c.windowLength);
    ASSERT_TRUE(f.configured());
    EXPECT_EQ(f.lobeBins(), c.lobeBins);
    EXPECT_EQ(f.farTest().distance, c.lobeBins);
    EXPECT_EQ(f.midTest().distance, c.midDistance);
    EXPECT_EQ(f.nearTest().distance, 1);

    const double amp = 0.25;
    for (int step = -11; step <= 11; ++step) {
        const double nu = 25.0 + step * 0.05;
        std::vector<double> p(51, 1e-9);
        sltest::addTone(p, w, static_cast<int>(kFftSize), nu, amp);
        const std::vector<double> s = c.db ? sltest::toDb(p) : p;
        SiglockRecord recs[SiglockFactory::kRecordCount];
        const int32_t n = corvane::searchStepLocks(f, recs, SiglockFactory::kRecordCount, sltest::view(s, c.db), 51);
        ASSERT_EQ(n, 1) << "tone at " << nu;
        const SiglockRecord &r = recs[0];
        EXPECT_TRUE(r.found);
        EXPECT_EQ(f.dbMode(), c.db);
        EXPECT_NEAR(r.peakBin, nu, 0.56);
        const double level = c.db ? f.correctedPeakLevel(r) : 10.0 * std::log10(f.correctedPeakLevel(r));
        EXPECT_NEAR(level, powerDb(amp), 0.03) << "tone at " << nu;
        EXPECT_NEAR(r.position(), nu, 0.015) << "tone at " << nu;
        EXPECT_LT(r.firstBin, r.peakBin - c.midDistance);
        EXPECT_GT(r.lastBin, r.peakBin + c.midDistance);
        EXPECT_EQ(r.appliedCorrection, 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, SiglockAccuracy,
                         ::testing::Values(AccuracyCase{"Startup91of128Db", 91, true, true, 3, 1},
                                           AccuracyCase{"Startup91of128Linear", 91, true, false, 3, 1},
                                           // binsPerUnit 1: the near tests coincide with the mid tests.
                                           AccuracyCase{"OnePerUnit", 128, false, true, 2, 1},
                                           // binsPerUnit 2: mid distance 2, the near tests run.
                                           AccuracyCase{"TwoPerUnitDb", 64, false, true, 4, 2},
                                           AccuracyCase{"TwoPerUnitLinear", 64, false, false, 4, 2},
                                           AccuracyCase{"FourPerUnit", 32, false, true, 8, 4}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Hand-made spectra: candidate k at level y, every tested neighbour in the
// middle of its band, all other bins far below.

const LobeTest &testAt(const SiglockFactory &f, int offset) {
    const int d = offset < 0 ? -offset : offset;
    if (d == f.farTest().distance) return f.farTest();
    if (d == f.midTest().distance) return f.midTest();
    return f.nearTest();
}

std::vector<double> bandSpectrum(const SiglockFactory &f, int n, int k, bool db, double y) {
    std::vector<double> v(n, db ? -200.0 : 1e-20);
    v[k] = y;
    const int L = f.lobeBins(), m = f.midTest().distance;
    for (int o : {-L, -m, -1, 1, m, L}) {
        if (k + o < 0 || k + o >= n) continue;
        const LobeTest &t = testAt(f, o);
        v[k + o] = db ? y + (t.dbLow + t.dbHigh) / 2 : y * std::sqrt(t.ratioLow * t.ratioHigh);
    }
    return v;
}

SiglockFactory twoPerUnit() {
    SiglockFactory f;
    f.configureShape(sltest::view(plainShape()), 2.0);
    return f;
}

bool lockAt(SiglockFactory &f, const std::vector<double> &v, bool db, int k, bool allowEdges = true) {
    SiglockRecord r;
    return f.findLock(r, k, k, sltest::view(v, db), allowEdges);
}

TEST(SiglockThresholds, BandsContainOneAndWiden) {
    SiglockFactory f = twoPerUnit();
    for (const LobeTest *t : {&f.nearTest(), &f.midTest(), &f.farTest()}) {
        EXPECT_LT(t->ratioLow, t->ratioHigh);
        EXPECT_GT(t->ratioLow, 0.0);
        EXPECT_DOUBLE_EQ(t->dbLow, 10.0 * std::log10(t->ratioLow));
        EXPECT_DOUBLE_EQ(t->dbHigh, 10.0 * std::log10(t->ratioHigh));
    }
    // The near neighbour of a peak within 0.55 bin may be the higher one.
    EXPECT_GT(f.nearTest().ratioHigh, 1.0);
    EXPECT_LT(f.midTest().ratioHigh, 1.0);
    EXPECT_LT(f.farTest().ratioHigh, f.midTest().ratioLow);
}

struct NeighbourCase {
    const char *name;
    int offset;
    bool db;
};

class SiglockNeighbour : public ::testing::TestWithParam<NeighbourCase> {};

// Every one of the six tests runs (binsPerUnit 2): a neighbour exactly on
// either limit passes, one step beyond it, or NaN, fails the candidate.
TEST_P(SiglockNeighbour, LimitsAreInclusive) {
    const NeighbourCase &c = GetParam();
    SiglockFactory f = twoPerUnit();
    ASSERT_EQ(f.lobeBins(), 4);
    const int k = 8;
    // y = 0 dB or 1.0, so that v - y and v / y are v itself.
    std::vector<double> v = bandSpectrum(f, 17, k, c.db, c.db ? 0.0 : 1.0);
    ASSERT_TRUE(lockAt(f, v, c.db, k));
    const LobeTest &t = testAt(f, c.offset);
    const double low = c.db ? t.dbLow : t.ratioLow;
    const double high = c.db ? t.dbHigh : t.ratioHigh;
    double &n = v[k + c.offset];
    n = low;
    EXPECT_TRUE(lockAt(f, v, c.db, k));
    n = std::nextafter(low, -kInf);
    EXPECT_FALSE(lockAt(f, v, c.db, k));
    n = high;
    EXPECT_TRUE(lockAt(f, v, c.db, k));
    n = std::nextafter(high, kInf);
    EXPECT_FALSE(lockAt(f, v, c.db, k));
    n = kNaN;
    EXPECT_FALSE(lockAt(f, v, c.db, k));
}

INSTANTIATE_TEST_SUITE_P(Neighbours, SiglockNeighbour,
                         ::testing::Values(NeighbourCase{"FarLeftDb", -4, true}, NeighbourCase{"MidLeftDb", -2, true},
                                           NeighbourCase{"FarRightDb", 4, true}, NeighbourCase{"MidRightDb", 2, true},
                                           NeighbourCase{"NearLeftDb", -1, true}, NeighbourCase{"NearRightDb", 1, true},
                                           NeighbourCase{"FarLeftLinear", -4, false},
                                           NeighbourCase{"MidRightLinear", 2, false},
                                           NeighbourCase{"NearLeftLinear", -1, false}),
                         [](const auto &info) { return std::string(info.param.name); });

struct EdgeCase {
    const char *name;
    int k;
    bool allowEdges;
    bool found;
};

class SiglockEdges : public ::testing::TestWithParam<EdgeCase> {};

// binsPerUnit 2 on 20 bins: far distance 4, mid distance 2.  A far point
// outside the spectrum is skipped only with allowEdges; a mid or near point
// outside always fails the candidate.
TEST_P(SiglockEdges, OutsidePoints) {
    const EdgeCase &c = GetParam();
    SiglockFactory f = twoPerUnit();
    const std::vector<double> v = bandSpectrum(f, 20, c.k, true, -10.0);
    EXPECT_EQ(lockAt(f, v, true, c.k, c.allowEdges), c.found);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, SiglockEdges,
    ::testing::Values(EdgeCase{"Bin0FailsMidLeft", 0, true, false}, EdgeCase{"Bin1FailsMidLeft", 1, true, false},
                      EdgeCase{"Bin2SkipsFarLeft", 2, true, true}, EdgeCase{"Bin2NoEdges", 2, false, false},
                      EdgeCase{"Bin3NoEdges", 3, false, false}, EdgeCase{"Bin4NoEdges", 4, false, true},
                      EdgeCase{"Bin15NoEdges", 15, false, true}, EdgeCase{"Bin17SkipsFarRight", 17, true, true},
                      EdgeCase{"Bin17NoEdges", 17, false, false}, EdgeCase{"Bin18FailsMidRight", 18, true, false},
                      EdgeCase{"Bin19FailsMidRight", 19, true, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SiglockFind, SymmetricPeakNeedsNoWalk) {
    for (const double bpu : {kFftSize / 91, 2.0}) {
        SiglockFactory f;
        f.configureShape(sltest::view(startupShape()), bpu);
        for (const bool db : {true, false}) {
            const double y = db ? -37.5 : 3.7;
            const std::vector<double> v = bandSpectrum(f, 21, 10, db, y);
            SiglockRecord r;
            ASSERT_TRUE(f.findLock(r, 0, 20, sltest::view(v, db), true));
            EXPECT_EQ(r.peakBin, 10);
            EXPECT_EQ(r.peakOffset, 0.0);
            EXPECT_EQ(r.peakLevel, y);
        }
    }
}

TEST(SiglockFind, LobeExtentStopsAtTheFirstRise) {
    SiglockFactory f = twoPerUnit();
    std::vector<double> v = bandSpectrum(f, 24, 10, true, 0.0);
    // Left: falls from the far point (6) to bin 3, rises at bin 2.
    v[5] = v[6] - 5, v[4] = v[6] - 10, v[3] = v[6] - 15, v[2] = v[6] - 12;
    // Right: falls from the far point (14) to bin 16; bin 17 is equal, not lower.
    v[15] = v[14] - 3, v[16] = v[14] - 6, v[17] = v[16];
    SiglockRecord r;
    ASSERT_TRUE(f.findLock(r, 10, 10, sltest::view(v, true), true));
    EXPECT_EQ(r.firstBin, 3);
    EXPECT_EQ(r.lastBin, 16);

    // A lobe falling to the end of the spectrum ends at the last bin.
    v.resize(17);
    ASSERT_TRUE(f.findLock(r, 10, 10, sltest::view(v, true), true));
    EXPECT_EQ(r.lastBin, 16);
    // A far point outside: the extent starts at the spectrum's end.
    const std::vector<double> w = bandSpectrum(f, 12, 2, true, 0.0);
    ASSERT_TRUE(f.findLock(r, 2, 2, sltest::view(w, true), true));
    EXPECT_EQ(r.firstBin, 0);
}

// Locks found in bins 0..100 of a spectrum, each search going on after the
// previous candidate.
int countLocks(SiglockFactory &f, const std::vector<double> &s, bool db) {
    int count = 0;
    SiglockRecord r;
    for (int32_t from = 0; f.findLock(r, from, 100, sltest::view(s, db), true); from = r.peakBin + 1) ++count;
    return count;
}

// Noise averaged over 16 acquisitions is never taken for a tone; single
// acquisitions of exponentially distributed noise power rarely are (about
// one candidate in 850 passes all tests by chance).
TEST(SiglockFind, NoiseFindsNothing) {
    StartupTones st;
    int single = 0;
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        std::vector<double> p = noise(101, 1e-6, seed);
        single += countLocks(st.factory, p, false);
        if (seed > 200) continue;
        for (uint32_t a = 1; a < 16; ++a) {
            const std::vector<double> more = noise(101, 1e-6, seed + 1000 * a);
            for (int k = 0; k < 101; ++k) p[k] += more[k];
        }
        EXPECT_EQ(countLocks(st.factory, p, false), 0) << "seed " << seed;
        EXPECT_EQ(countLocks(st.factory, sltest::toDb(p), true), 0) << "seed " << seed;
    }
    EXPECT_LT(single, 400 * 101 * 3 / 1000);
}

TEST(SiglockFind, StrongToneAboveNoise) {
    StartupTones st;
    std::vector<double> p = noise(51, 1e-9, 7);
    sltest::addTone(p, st.window, static_cast<int>(kFftSize), 24.63, 0.5);
    SiglockRecord r;
    ASSERT_TRUE(st.factory.findLock(r, 0, 50, sltest::view(sltest::toDb(p), true), true));
    EXPECT_EQ(r.peakBin, 25);
    EXPECT_NEAR(r.position(), 24.63, 0.015);
    EXPECT_NEAR(r.peakLevel, powerDb(0.5), 0.03);
}

// ---------------------------------------------------------------------------
// Hostile spectra.

TEST(SiglockHostile, NaNBins) {
    StartupTones st;
    for (const bool db : {true, false}) {
        SiglockRecord r;
        const std::vector<double> nan(51, kNaN);
        EXPECT_FALSE(st.factory.findLock(r, 0, 50, sltest::view(nan, db), true));
        std::vector<double> p = st.spectrum(51, {{25.2, 0.3}});
        if (db) p = sltest::toDb(p);
        for (const int at : {25, 22, 24, 26, 28}) {
            std::vector<double> v = p;
            v[at] = kNaN;
            EXPECT_FALSE(st.factory.findLock(r, 0, 50, sltest::view(v, db), true)) << "NaN at " << at;
        }
    }
}

TEST(SiglockHostile, ZerosInLinearMode) {
    StartupTones st;
    SiglockRecord r;
    const std::vector<double> zeros(51, 0.0);
    EXPECT_FALSE(st.factory.findLock(r, 0, 50, sltest::view(zeros, false), true));
    // A tone whose bins beyond the main lobe are exactly zero: no zero bin is
    // taken for a peak, the tone is found and its lobe takes in the first zero
    // on either side.
    std::vector<double> p(51, 0.0);
    sltest::addTone(p, st.window, static_cast<int>(kFftSize), 30.3, 0.2);
    for (int k = 0; k < 51; ++k)
        if (k < 26 || k > 34) p[k] = 0.0;
    ASSERT_TRUE(st.factory.findLock(r, 0, 50, sltest::view(p, false), true));
    EXPECT_EQ(r.peakBin, 30);
    EXPECT_NEAR(10.0 * std::log10(r.peakLevel), powerDb(0.2), 0.03);
    EXPECT_EQ(r.firstBin, 25);
    EXPECT_EQ(r.lastBin, 35);
    // Linear mode and a zero far neighbour: the ratio 0 fails the far test.
    p[33] = 0.0;
    EXPECT_FALSE(st.factory.findLock(r, 0, 50, sltest::view(p, false), true));
}

TEST(SiglockHostile, RangeBeyondTheSpectrum) {
    StartupTones st;
    const std::vector<double> s = sltest::toDb(st.spectrum(51, {{3.1, 0.3}}));
    SiglockRecord r;
    ASSERT_TRUE(st.factory.findLock(r, INT32_MIN, INT32_MAX, sltest::view(s, true), true));
    EXPECT_EQ(r.peakBin, 3);
    EXPECT_FALSE(st.factory.findLock(r, 60, 70, sltest::view(s, true), true));
    EXPECT_FALSE(st.factory.findLock(r, 0, 50, SpectrumView{nullptr, 51, true}, true));
    EXPECT_FALSE(st.factory.findLock(r, 0, 50, SpectrumView{s.data(), 0, true}, true));
}

TEST(SiglockHostile, FailedSearchKeepsTheOtherFields) {
    StartupTones st;
    const std::vector<double> s = sltest::toDb(st.spectrum(51, {{20.4, 0.3}}));
    SiglockRecord r;
    ASSERT_TRUE(st.factory.findLock(r, 0, 50, sltest::view(s, true), true));
    const SiglockRecord before = r;
    for (const auto &range : {std::make_pair(30, 29), std::make_pair(30, 50)}) {
        EXPECT_FALSE(st.factory.findLock(r, range.first, range.second, sltest::view(s, true), true));
        EXPECT_FALSE(r.found);
        EXPECT_EQ(r.peakBin, before.peakBin);
        EXPECT_EQ(r.peakOffset, before.peakOffset);
        EXPECT_EQ(r.firstBin, before.firstBin);
        EXPECT_EQ(r.lastBin, before.lastBin);
        EXPECT_EQ(r.peakLevel, before.peakLevel);
    }
}

// ---------------------------------------------------------------------------
// Hostile shapes: walks that run to either end of the 257 points, losses of
// zero or NaN.  Spectrum: linear, y = 1 at bin 4, far neighbours 1.

struct ShapeCase {
    const char *name;
    double binsPerUnit;
    std::vector<std::pair<int, double>> edits;  // on a flat shape of 1.0
    double midLeft, midRight;
    double offset;  // expected, bins
    double level;
};

class SiglockShapeWalk : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(SiglockShapeWalk, BoundedAndFinite) {
    const ShapeCase &c = GetParam();
    std::vector<double> shape(257, 1.0);
    for (const auto &e : c.edits) shape[e.first] = e.second;
    SiglockFactory f;
    f.configureShape(ShapeView{shape.data(), 257, 1.0 / 64}, c.binsPerUnit);
    ASSERT_EQ(f.lobeBins(), 2);
    std::vector<double> v(9, 1.0);
    v[3] = c.midLeft, v[5] = c.midRight;
    SiglockRecord r;
    ASSERT_TRUE(f.findLock(r, 4, 4, sltest::view(v, false), true));
    EXPECT_NEAR(r.peakOffset, c.offset, 1e-12);
    EXPECT_EQ(r.peakLevel, c.level);
    EXPECT_TRUE(std::isfinite(r.peakOffset));
}

INSTANTIATE_TEST_SUITE_P(Shapes, SiglockShapeWalk,
                         ::testing::Values(
                             // Flat shape, binsPerUnit 1: 64 samples per bin; the walk meets point 0.
                             ShapeCase{"FlatDownToCentre", 1.0, {}, 1.005, 0.995, -1.0, 1.0},
                             ShapeCase{"FlatUpToCentre", 1.0, {}, 0.995, 1.005, 1.0, 1.0},
                             // 160 samples per bin: the walk meets point 256 after 96 steps.
                             ShapeCase{"FlatDownToEnd", 0.4, {}, 1.005, 0.995, -0.6, 1.0},
                             ShapeCase{"FlatUpToEnd", 0.4, {}, 0.995, 1.005, 0.6, 1.0},
                             // Crossing at step 11 (ratio 2), fraction 0.01; zero or NaN loss there.
                             ShapeCase{"ZeroLoss", 1.0, {{10, 0.0}, {11, 0.0}, {75, 0.5}}, 1.01, 1.0, -10.01 / 64, 1.0},
                             ShapeCase{"NaNLoss", 1.0, {{10, kNaN}, {75, 0.5}}, 1.01, 1.0, -10.01 / 64, 1.0},
                             // A zero in the shape makes the step's ratio infinite: no fraction.
                             ShapeCase{"InfiniteRatio", 1.0, {{75, 0.0}}, 1.01, 1.0, -10.0 / 64, 1.0}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Configuration.

TEST(SiglockConfigure, Construction) {
    SiglockFactory f;
    EXPECT_FALSE(f.configured());
    EXPECT_EQ(f.shapeFingerprint(), -987.654);
    EXPECT_EQ(f.shape().values, nullptr);
    const std::vector<double> v = bandSpectrum(twoPerUnit(), 17, 8, true, 0.0);
    SiglockRecord r;
    EXPECT_FALSE(f.findLock(r, 0, 16, sltest::view(v, true), true));
    EXPECT_TRUE(f.dbMode());
    EXPECT_FALSE(f.findLock(r, 0, 16, sltest::view(v, false), true));
    EXPECT_FALSE(f.dbMode());
}

TEST(SiglockConfigure, FingerprintSkipsAnUnchangedShape) {
    const std::vector<double> &orig = startupShape().shape;
    const double step = startupShape().xStep;
    const double bpu = kFftSize / 91;
    std::vector<double> shape = orig;
    const ShapeView sv{shape.data(), 257, step};
    SiglockFactory f;
    f.configureShape(sv, bpu);
    EXPECT_EQ(f.shapeFingerprint(), (shape[14] + shape[23]) + shape[5]);
    EXPECT_DOUBLE_EQ(f.samplesPerBin(), 45.5);
    const double low = f.farTest().ratioLow;

    // Point 120 lies in the far test's range (111 .. 162) but not in the
    // fingerprint: the same object with the same binsPerUnit keeps its
    // thresholds.
    shape[120] *= 0.01;
    f.configureShape(sv, bpu);
    EXPECT_EQ(f.farTest().ratioLow, low);
    // Another binsPerUnit rebuilds them, and so does going back.
    f.configureShape(sv, bpu * 1.001);
    EXPECT_LT(f.farTest().ratioLow, low);
    f.configureShape(sv, bpu);
    EXPECT_LT(f.farTest().ratioLow, low);
    // Another object with the same fingerprint rebuilds them.
    std::vector<double> copy = orig;
    f.configureShape(ShapeView{copy.data(), 257, step}, bpu);
    EXPECT_EQ(f.farTest().ratioLow, low);
    // A changed fingerprint point rebuilds them.
    copy[120] *= 0.01;
    f.configureShape(ShapeView{copy.data(), 257, step}, bpu);
    EXPECT_EQ(f.farTest().ratioLow, low);
    copy[14] *= 1.0000001;
    f.configureShape(ShapeView{copy.data(), 257, step}, bpu);
    EXPECT_LT(f.farTest().ratioLow, low);
}

struct RefusalCase {
    const char *name;
    bool nullValues;
    int points;
    double xStep;
    double binsPerUnit;
};

class SiglockRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SiglockRefusal, UnusableShapeLeavesTheFactoryUnconfigured) {
    const RefusalCase &c = GetParam();
    StartupTones st;
    const std::vector<double> s = sltest::toDb(st.spectrum(51, {{25.3, 0.3}}));
    SiglockRecord r;
    ASSERT_TRUE(st.factory.findLock(r, 0, 50, sltest::view(s, true), true));
    const std::vector<double> &shape = startupShape().shape;
    st.factory.configureShape(ShapeView{c.nullValues ? nullptr : shape.data(), c.points, c.xStep}, c.binsPerUnit);
    EXPECT_FALSE(st.factory.configured());
    EXPECT_FALSE(st.factory.findLock(r, 0, 50, sltest::view(s, true), true));
    st.factory.configureShape(sltest::view(startupShape()), kFftSize / 91);
    EXPECT_TRUE(st.factory.findLock(r, 0, 50, sltest::view(s, true), true));
}

INSTANTIATE_TEST_SUITE_P(Refusals, SiglockRefusal,
                         ::testing::Values(RefusalCase{"NullShape", true, 257, 1.0 / 64, 1.4},
                                           RefusalCase{"TooShort", false, 23, 1.0 / 64, 1.4},
                                           RefusalCase{"ZeroStep", false, 257, 0.0, 1.4},
                                           RefusalCase{"NegativeStep", false, 257, -1.0 / 64, 1.4},
                                           RefusalCase{"NaNStep", false, 257, kNaN, 1.4},
                                           RefusalCase{"ZeroBinsPerUnit", false, 257, 1.0 / 64, 0.0},
                                           RefusalCase{"NegativeBinsPerUnit", false, 257, 1.0 / 64, -1.4},
                                           RefusalCase{"NaNBinsPerUnit", false, 257, 1.0 / 64, kNaN},
                                           RefusalCase{"InfiniteBinsPerUnit", false, 257, 1.0 / 64, kInf},
                                           RefusalCase{"HugeBinsPerUnit", false, 257, 1.0 / 64, 1e9},
                                           RefusalCase{"SubnormalStep", false, 257, 1e-320, 1e-10}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The lock search over a step's band.

TEST(SiglockSearch, TwoTonesInOrder) {
    StartupTones st;
    const std::vector<double> s = sltest::toDb(st.spectrum(101, {{35.3, 0.25}, {62.8, 0.1}}));
    SiglockRecord recs[SiglockFactory::kRecordCount];
    ASSERT_EQ(corvane::searchStepLocks(st.factory, recs, SiglockFactory::kRecordCount, sltest::view(s, true), 60), 2);
    EXPECT_NEAR(recs[0].position(), 35.3, 0.015);
    EXPECT_NEAR(recs[0].peakLevel, powerDb(0.25), 0.03);
    EXPECT_NEAR(recs[1].position(), 62.8, 0.015);
    EXPECT_NEAR(recs[1].peakLevel, powerDb(0.1), 0.03);
    EXPECT_LT(recs[0].lastBin, recs[1].peakBin);
    EXPECT_FALSE(recs[2].found);
}

// Band of a 101-bin chunk with a 60-bin step: positions 20 .. 80.
TEST(SiglockSearch, LockBelowTheBandIsSkipped) {
    StartupTones st;
    const std::vector<double> s = sltest::toDb(st.spectrum(101, {{19.7, 0.25}, {50.2, 0.1}}));
    SiglockRecord recs[SiglockFactory::kRecordCount];
    // The first candidate (bin 20) locks the tone at 19.7, below the band.
    SiglockRecord probe;
    ASSERT_TRUE(st.factory.findLock(probe, 20, 80, sltest::view(s, true), true));
    EXPECT_EQ(probe.peakBin, 20);
    ASSERT_EQ(corvane::searchStepLocks(st.factory, recs, SiglockFactory::kRecordCount, sltest::view(s, true), 60), 1);
    EXPECT_NEAR(recs[0].position(), 50.2, 0.015);
    EXPECT_FALSE(recs[1].found);
}

TEST(SiglockSearch, LockAboveTheBandEndsTheSearch) {
    StartupTones st;
    const std::vector<double> s = sltest::toDb(st.spectrum(101, {{50.2, 0.1}, {80.4, 0.25}}));
    SiglockRecord recs[SiglockFactory::kRecordCount];
    ASSERT_EQ(corvane::searchStepLocks(st.factory, recs, SiglockFactory::kRecordCount, sltest::view(s, true), 60), 1);
    EXPECT_NEAR(recs[0].position(), 50.2, 0.015);
    EXPECT_FALSE(recs[1].found);
}

TEST(SiglockSearch, AtMostFiftyLocks) {
    StartupTones st;
    std::vector<std::pair<double, double>> tones;
    for (double nu = 10.3; nu < 590; nu += 10.0) tones.emplace_back(nu, 0.1);
    const std::vector<double> s = sltest::toDb(st.spectrum(601, tones));
    SiglockRecord recs[SiglockFactory::kRecordCount];
    ASSERT_EQ(corvane::searchStepLocks(st.factory, recs, SiglockFactory::kRecordCount, sltest::view(s, true), 601), 50);
    for (int i = 0; i < 50; ++i) EXPECT_NEAR(recs[i].position(), tones[i].first, 0.015) << i;
    EXPECT_FALSE(recs[50].found);
    SiglockRecord few[3];
    EXPECT_EQ(corvane::searchStepLocks(st.factory, few, 3, sltest::view(s, true), 601), 3);
    EXPECT_NEAR(few[2].position(), tones[2].first, 0.015);
}

TEST(SiglockSearch, DegenerateArguments) {
    StartupTones st;
    const std::vector<double> s = sltest::toDb(st.spectrum(51, {{25.3, 0.3}}));
    SiglockRecord recs[SiglockFactory::kRecordCount];
    const SpectrumView sv = sltest::view(s, true);
    EXPECT_EQ(corvane::searchStepLocks(st.factory, recs, SiglockFactory::kRecordCount, sv, kNaN), 0);
    EXPECT_EQ(corvane::searchStepLocks(st.factory, nullptr, 51, sv, 51), 0);
    EXPECT_EQ(corvane::searchStepLocks(st.factory, recs, 0, sv, 51), 0);
    EXPECT_EQ(corvane::searchStepLocks(st.factory, recs, 51, SpectrumView{}, 51), 0);
    EXPECT_EQ(corvane::searchStepLocks(st.factory, recs, 51, sv, -10), 0);
    EXPECT_EQ(corvane::searchStepLocks(st.factory, recs, 51, sv, kInf), 1);
    EXPECT_EQ(corvane::searchStepLocks(st.factory, recs, 51, sv, 1e300), 1);
}

// ---------------------------------------------------------------------------
// Correction at the peak and the applied correction.

struct CorrectionCase {
    const char *name;
    int peakBin;
    double peakOffset;
    double value;
};

class SiglockCorrection : public ::testing::TestWithParam<CorrectionCase> {};

TEST_P(SiglockCorrection, InterpolatesTowardsThePeakSide) {
    const CorrectionCase &c = GetParam();
    const std::vector<double> corr = {0.0, 1.0, 3.0, 6.0};
    SiglockFactory f;
    SiglockRecord r;
    r.peakBin = c.peakBin;
    r.peakOffset = c.peakOffset;
    r.peakCorrection = -5.0;
    EXPECT_EQ(f.correctionAtPeak(r, corr.data(), 4), c.value);
    EXPECT_EQ(r.peakCorrection, c.value);
}

INSTANTIATE_TEST_SUITE_P(Corrections, SiglockCorrection,
                         ::testing::Values(CorrectionCase{"Up", 1, 0.25, 1.5}, CorrectionCase{"Down", 2, -0.5, 2.0},
                                           CorrectionCase{"OnTheBin", 2, 0.0, 3.0},
                                           CorrectionCase{"UpPastTheEnd", 3, 0.3, 6.0},
                                           CorrectionCase{"DownPastTheStart", 0, -0.2, 0.0},
                                           CorrectionCase{"BinBeyondTheCurve", 4, 0.1, 0.0},
                                           CorrectionCase{"NegativeBin", -1, 0.5, 0.0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SiglockRecordFlow, AppliedCorrectionLifecycle) {
    StartupTones st;
    const std::vector<double> s = sltest::toDb(st.spectrum(51, {{25.3, 0.3}}));
    SiglockRecord r;
    r.peakCorrection = 4.0;
    r.appliedCorrection = 9.0;
    ASSERT_TRUE(st.factory.findLock(r, 0, 50, sltest::view(s, true), true));
    EXPECT_EQ(r.appliedCorrection, 0.0);
    EXPECT_EQ(r.peakCorrection, 4.0);
    EXPECT_EQ(st.factory.correctedPeakLevel(r), r.peakLevel);
    st.factory.setAppliedCorrection(r, 2.5);
    EXPECT_EQ(st.factory.correctedPeakLevel(r), r.peakLevel - 2.5);
    st.factory.clearLock(r);
    EXPECT_FALSE(r.found);
    EXPECT_EQ(SiglockRecord().found, false);
}

}  // namespace
