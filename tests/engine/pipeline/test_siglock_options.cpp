// Signal-lock options of the bucket stage.  Option 1 puts a locked tone's
// corrected level into its bucket (carried into the next step when the
// bucket is the step's trailing one); option 2 carries the skirt of a strong
// tone near a step edge into the neighbouring step's buckets.  Whole sweeps
// run through the exports; the finer points run on the bucket stage itself
// over the start-up plan, with bins made from the window's own response.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

#include "engine/correction/siglock.h"
#include "engine/corvane.h"
#include "engine/pipeline/buck_interp.h"
#include "engine/sequencer/plan_summary.h"
#include "support/engine_host.h"
#include "tests/engine/correction/window_shape.h"
#include "tests/engine/pipeline/plan_fixture.h"

namespace {

using corvane::ConvChunk;
using corvane::PlanSummary;

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = 2.5e6;
constexpr double kLevelTolerance = 0.03;  // dB: the lock's corrected level against the tone

struct Tone {
    double hz;  // from the span centre
    double amplitude;
};

double db(double amplitude) { return 20.0 * std::log10(amplitude); }

// Power (dB) of a complex tone of amplitude a, seen offset bins (of an
// fftSize-point transform) away from its frequency through window w, with
// the window's gain removed: the defining sum.
double toneResponseDb(const std::vector<double> &w, int32_t fftSize, double offset, double a) {
    std::complex<double> s = 0.0;
    double gain = 0.0;
    for (size_t n = 0; n < w.size(); ++n) {
        s += w[n] * std::polar(a, 2 * kPi * offset * static_cast<double>(n) / fftSize);
        gain += w[n];
    }
    return 10.0 * std::log10(std::norm(s) / (gain * gain));
}

// The step geometry in Hz from the span centre, from the plan's numbers.
struct Geometry {
    double bucketSpacing, binSpacing, stepWidth, startOffset;
    int32_t numPoints, numBins;

    double bucketHz(double k) const { return (k - 0.5 * (numPoints - 1)) * bucketSpacing; }
    double centreHz(int32_t s) const { return startOffset + (s - 1) * stepWidth; }
    double lowHz(int32_t s) const { return centreHz(s) - 0.5 * stepWidth; }
    double highHz(int32_t s) const { return centreHz(s) + 0.5 * stepWidth; }
    double binHz(int32_t s, double z) const { return centreHz(s) + (z - numBins / 2) * binSpacing; }
};

// The shape point whose level option 2 gives a bucket whose measuring
// position is oHz, for a lock at lockHz in step src spreading into step dst
// (dst = src + 1: upwards, one bin added; dst = src - 1: downwards).
double skirtPoint(const Geometry &g, double binsPerUnit, int32_t src, int32_t dst, double lockHz, double oHz) {
    if (dst > src) {
        const double d = (g.highHz(src) - lockHz) / g.binSpacing;
        const double beyond = (oHz - g.lowHz(dst)) / g.binSpacing;
        const double r = beyond >= 0.0 ? d + beyond : d;
        return std::ceil((r + 1.0) / binsPerUnit * 64.0);
    }
    const double d = (lockHz - g.lowHz(src)) / g.binSpacing;
    const double r = oHz > g.highHz(dst) ? d : (g.highHz(dst) - oHz) / g.binSpacing + d;
    return std::fabs(std::ceil(r / binsPerUnit * 64.0));
}

// Where option 2 measures a bucket, in buckets from its centre: the centre
// for the sample and average detectors, the edge nearer the lock for peak
// and normal, the farther edge for negative peak.
double measuringEdge(int32_t detector, bool upwards) {
    const double nearer = upwards ? -0.5 : 0.5;
    if (detector == 1 || detector == 3) return 0.0;
    return detector == 2 ? -nearer : nearer;
}

// ---------------------------------------------------------------------------
// Whole sweeps through the exports.

struct Settings {
    int32_t detector = 0;
    bool opt1 = false, opt2 = false, siglock = true;
    double span = 5e6, rbw = 50e3;
    int32_t points = 137;
};

struct Sweep {
    std::vector<float> trace;
    std::vector<int32_t> chunks;  // new points per trace request
    int32_t lockValues = 0;       // values the signal lock reported
    std::vector<double> lockHz;   // the frequencies among them
    PlanSummary plan;
    Geometry geometry() const {
        return {plan.bucketSpacing, plan.binSpacing, plan.stepWidth, plan.startOffset, plan.numPoints, plan.numBins};
    }
};

class SiglockSweep : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_NE(startupSA(4096, 0), nullptr); }
    void TearDown() override { terminateSA(); }

    // Plans s (options through diagnostic parameters 8 and 9) and runs one
    // sweep over the tones as a host does.
    static Sweep run(const Settings &s, const std::vector<Tone> &tones) {
        Sweep out;
        uint8_t adj = 9;
        EXPECT_EQ(stopSeqMo(), 0);
        directiveMiscDiagParm(8, s.opt1 ? -1.0 : 1.0);
        directiveMiscDiagParm(9, s.opt2 ? -1.0 : 1.0);
        EXPECT_EQ(updateSeqMo(s.span, s.rbw, s.points, s.detector, 1, kRate, 1, 1, 40.8, 0, 0, 0, s.siglock, &adj), 0);
        EXPECT_EQ(adj, 0);
        out.plan = corvane::planSummary();
        std::vector<double> slr(50, 0.0);
        vt::Host h;
        for (const Tone &t : tones) h.moreTones.push_back({t.hz, t.amplitude});
        h.onTraceReady = [&] { out.lockValues += getLatestSiglockData(slr.data(), 50); };
        EXPECT_TRUE(h.sweep());
        EXPECT_EQ(h.depositsRefused, 0);
        out.chunks = h.chunks;
        out.trace = h.trace;
        out.lockValues += getLatestSiglockData(slr.data(), 50);
        for (int32_t i = 1; i < std::min(out.lockValues, 50); i += 2) out.lockHz.push_back(slr[static_cast<size_t>(i)]);
        out.trace.resize(static_cast<size_t>(s.points));
        return out;
    }
    static PlanSummary planOf(const Settings &s) { return run(s, {}).plan; }
    static Geometry geometryOf(const Settings &s) {
        Sweep w;
        w.plan = planOf(s);
        return w.geometry();
    }
};

// Option 1 over tones at many fractional bin offsets: the tone's bucket
// holds its power within a few hundredths of a dB and is the trace's
// highest (the peak detector), or holds the power at its centre (sample,
// tones at bucket centres).  Without the option the kernels' own estimates
// miss by far more somewhere along the way.
struct PlacementCase {
    int32_t points;    // 137: 1.9 bins per bucket, 51: 5.1 (range kernels)
    int32_t detector;  // 0, 1, 4
    double worstOffAtLeast;
};

class LockPlacement : public SiglockSweep, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(LockPlacement, TheTonesBucketHoldsItsCorrectedLevel) {
    const PlacementCase c = GetParam();
    Settings s;
    s.detector = c.detector;
    s.points = c.points;
    const Geometry g = geometryOf(s);
    double worstOff = 0.0;
    int tones = 0;
    // Away from the span's ends; through every step.
    for (double k = 6.13; k < c.points - 6; k += 0.61) {
        // The sample detector shows the lobe at bucket centres: tones sit there.
        const double at = c.detector == 1 ? std::floor(k) : k;
        const int b = static_cast<int>(std::lround(at));
        if (std::fabs(at - b) > 0.48) continue;  // not on a bucket edge
        const Tone t{g.bucketHz(at), 0.1};
        s.opt1 = true;
        const Sweep on = run(s, {t});
        ASSERT_GE(on.lockValues, 2) << at;
        EXPECT_NEAR(on.trace[b], db(0.1), kLevelTolerance) << "tone at bucket " << at;
        if (c.detector == 0) {
            EXPECT_EQ(std::max_element(on.trace.begin(), on.trace.end()) - on.trace.begin(), b) << at;
        }
        for (int i = 0; i < c.points; ++i) EXPECT_LE(on.trace[i], db(0.1) + kLevelTolerance) << at << " " << i;
        s.opt1 = false;
        worstOff = std::max(worstOff, std::fabs(run(s, {t}).trace[b] - db(0.1)));
        ++tones;
    }
    EXPECT_GT(tones, 40);
    EXPECT_GE(worstOff, c.worstOffAtLeast);
}

INSTANTIATE_TEST_SUITE_P(Detectors, LockPlacement,
                         ::testing::Values(PlacementCase{137, 0, 0.0}, PlacementCase{137, 1, 0.0},
                                           PlacementCase{137, 4, 0.0}, PlacementCase{51, 0, 0.2},
                                           PlacementCase{51, 1, 0.0}, PlacementCase{51, 4, 3.0}));

// A tone just below the top of step 1's band belongs to step 1's trailing
// bucket, which step 2 completes: the lock found in step 1 is carried there.
TEST_F(SiglockSweep, LockInTheTrailingBucketIsCarriedIntoTheNextStep) {
    for (int32_t detector : {0, 1, 4}) {
        Settings s;
        s.detector = detector;
        s.opt1 = true;
        const Geometry g = geometryOf(s);
        // Bucket 21 is step 1's trailing bucket: step 1 delivers 0 .. 20.
        const double at = detector == 1 ? 21.0 : 21.1;
        ASSERT_LT(g.bucketHz(at + 0.02), g.highHz(1));
        ASSERT_GT(g.bucketHz(20.5), g.lowHz(2) - g.stepWidth);
        const Sweep on = run(s, {{g.bucketHz(at), 0.1}});
        ASSERT_FALSE(on.chunks.empty());
        EXPECT_EQ(on.chunks.front(), 21);
        EXPECT_EQ(on.lockValues, 2) << "found in step 1 only";
        EXPECT_NEAR(on.trace[21], db(0.1), kLevelTolerance) << detector;
    }
}

// Option 1 leaves the negative-peak and average detectors alone.
TEST_F(SiglockSweep, Option1LeavesNegativePeakAndAverageAlone) {
    for (int32_t detector : {2, 3}) {
        Settings s;
        s.detector = detector;
        const Geometry g = geometryOf(s);
        const std::vector<Tone> tones = {{g.bucketHz(21.1), 0.3}, {g.bucketHz(57.3), 0.1}, {g.bucketHz(90.8), 0.5}};
        const Sweep off = run(s, tones);
        s.opt1 = true;
        const Sweep on = run(s, tones);
        EXPECT_GE(on.lockValues, 6);
        EXPECT_EQ(on.trace, off.trace) << detector;
    }
}

// With both options off, searching for locks changes no trace point, for
// any detector; with them on, a sweep without locks is unchanged too.
TEST_F(SiglockSweep, WithoutOptionsOrLocksTheTraceIsUnchanged) {
    for (int32_t detector = 0; detector <= 4; ++detector) {
        Settings s;
        s.detector = detector;
        s.siglock = false;
        const Geometry g = geometryOf(s);
        const std::vector<Tone> tones = {{g.bucketHz(21.5), 1.0}, {g.bucketHz(68.2), 0.01}};
        const Sweep plain = run(s, tones);
        const Sweep quiet = run(s, {});
        s.siglock = true;
        const Sweep searched = run(s, tones);
        EXPECT_GE(searched.lockValues, 4);
        EXPECT_EQ(searched.trace, plain.trace) << detector;
        s.opt1 = s.opt2 = true;
        const Sweep none = run(s, {});
        EXPECT_EQ(none.lockValues, 0);
        EXPECT_EQ(none.trace, quiet.trace) << detector;
    }
}

// A strong tone just above step 2's low edge: its skirt is walked down
// through step 1's last buckets, which step 1's own bins show lower.  Each
// raised bucket shows the window shape plus the lock level (the level
// within its accuracy), measured from the lock's reported frequency at the
// bucket's edge nearer the tone, and so never more than the window's true
// response from there; only step 1's buckets change, and only upwards.
TEST_F(SiglockSweep, Option2WalksTheSkirtIntoThePreviousStep) {
    for (int32_t detector : {0, 4}) {
        Settings s;
        s.detector = detector;
        const Geometry g = geometryOf(s);
        for (double at : {21.25, 21.5, 21.75, 22.0, 22.5}) {
            const double toneHz = g.bucketHz(at);
            ASSERT_GT(toneHz, g.lowHz(2));
            s.opt2 = false;
            const Sweep off = run(s, {{toneHz, 1.0}});
            s.opt2 = true;
            const Sweep on = run(s, {{toneHz, 1.0}});
            ASSERT_FALSE(on.lockHz.empty());
            const double lockHz = *std::min_element(on.lockHz.begin(), on.lockHz.end(), [&](double x, double y) {
                return std::fabs(x - toneHz) < std::fabs(y - toneHz);
            });
            ASSERT_NEAR(lockHz, toneHz, 0.02 * g.binSpacing);
            const PlanSummary &p = on.plan;
            const std::vector<double> w = sltest::kaiserWindow(p.windowLength, p.windowShape);
            const sltest::Measured shape = sltest::kaiserShape(p.windowShape);
            const double binsPerUnit = static_cast<double>(p.fftSize) / p.windowLength;
            int raised = 0;
            for (int i = 0; i < p.numPoints; ++i) {
                if (on.trace[i] == off.trace[i]) continue;
                ++raised;
                EXPECT_LT(i, 21) << "only step 1's buckets";
                EXPECT_GT(on.trace[i], off.trace[i]) << i;
                const double edgeHz = g.bucketHz(i + measuringEdge(detector, false));
                const double t = skirtPoint(g, binsPerUnit, 2, 1, lockHz, edgeHz);
                ASSERT_LE(t, 256.0);
                const double skirt = 10.0 * std::log10(shape.shape[static_cast<size_t>(t)]);
                EXPECT_GT(skirt, -60.0);
                EXPECT_NEAR(on.trace[i], skirt, kLevelTolerance) << at << " " << i;
                EXPECT_LE(on.trace[i],
                          toneResponseDb(w, p.fftSize, (edgeHz - lockHz) / p.binSpacing, 1.0) + kLevelTolerance)
                    << at << " " << i;
            }
            EXPECT_GE(raised, 1) << at;
        }
    }
}

// Option 2 needs at least two buckets per step and an RBW of at least half
// the bucket spacing: otherwise tones through every step edge give the
// trace of option 2 off.
TEST_F(SiglockSweep, Option2NeedsTwoBucketsPerStepAndAWideRbw) {
    struct Plan {
        int32_t points;
        double rbw;
    };
    // 10 points: 1.7 buckets per step; 137 points at 15 kHz: RBW below
    // 0.5 x 36.8 kHz.
    for (const Plan &pl : {Plan{10, 300e3}, Plan{137, 15e3}}) {
        Settings s;
        s.points = pl.points;
        s.rbw = pl.rbw;
        const PlanSummary plan = planOf(s);
        Sweep w;
        w.plan = plan;
        const Geometry g = w.geometry();
        EXPECT_TRUE(plan.stepWidth / plan.bucketSpacing < 2.0 || plan.rbwHz < 0.5 * plan.bucketSpacing) << pl.points;
        for (int32_t edge = 1; edge < plan.numSteps; ++edge) {
            for (double off : {-2.5, -1.0, 0.7, 2.0}) {
                const Tone t{g.highHz(edge) + off * plan.binSpacing, 1.0};
                s.opt2 = false;
                const Sweep a = run(s, {t});
                s.opt2 = true;
                const Sweep b = run(s, {t});
                EXPECT_GE(b.lockValues, 2);
                EXPECT_EQ(a.trace, b.trace) << pl.points << " edge " << edge << " " << off;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// The bucket stage itself over the start-up plan.

class LockStage : public PlanTest {
  protected:
    void planFor(int32_t detector) {
        cfg.detector = detector;
        plan();
        binsPerUnit = static_cast<double>(d.fftSize()) / d.windowLength();
        sl.configureShape(&d.dirWinShape(), binsPerUnit);
        bi.attach(&d);
        bi.reset();
        window = sltest::kaiserWindow(d.windowLength(), d.windowShape());
        g = {d.bucketSpacing(), d.binSpacing(), d.stepWidth(), d.startOffset(), d.cfg().numPoints, d.numBins()};
    }

    // Bins (dB) of step s: a tone through the window over a floor of -120 dB.
    std::vector<double> bins(int32_t s, double toneHz = 0.0, double amplitude = 0.0) const {
        std::vector<double> p(static_cast<size_t>(d.numBins()), 1e-12);
        if (amplitude > 0.0)
            sltest::addTone(p, window, d.fftSize(), (toneHz - g.centreHz(s)) / d.binSpacing() + d.numBins() / 2,
                            amplitude);
        return sltest::toDb(p);
    }

    // One step through the bucket stage as the chunk processor runs it
    // (lock search, edge flags, conversion, options).
    ConvChunk &step(const std::vector<double> &v, bool opt1, bool opt2) {
        ConvChunk &cur = bi.current();
        ConvChunk &prev = bi.previous();
        const int32_t n = bi.advance();
        bi.begin(cur, n, g.centreHz(n));
        cur.binVec.setSize(static_cast<int32_t>(v.size()));
        std::copy(v.begin(), v.end(), cur.binVec.data());
        cur.binVec.meta().yUnit = corvane::kYDecibel;
        cur.exBinVec.setSize(0);
        cur.lockCount = corvane::searchStepLocks(sl, cur.locks, corvane::SiglockFactory::kRecordCount, cur.binVec,
                                                 d.stepWidth() / d.binSpacing());
        if (opt2 && cur.lockCount > 0) bi.markLockEdges(cur);
        bi.bucketize(cur);
        if (opt1) bi.applyLockOption1(sl, cur);
        if (opt2) bi.applyLockOption2(sl, prev, cur);
        return cur;
    }

    static std::vector<double> buckets(const ConvChunk &c) {
        return {c.bucketVec.data(), c.bucketVec.data() + c.bucketVec.points()};
    }

    corvane::SiglockFactory sl;
    corvane::BuckInterp bi{2048};
    std::vector<double> window;
    double binsPerUnit = 0.0;
    Geometry g{};
};

// The carried level lands in the next step's bucket 0 as a lock of that
// step would: the peak and normal detectors place the level (and mark the
// bucket), the sample detector shows the lobe at the bucket's centre, the
// level itself for a tone there.
TEST_F(LockStage, CarriedLockGoesIntoTheNextStepsFirstBucket) {
    for (int32_t detector : {0, 1, 4}) {
        planFor(detector);
        const double toneHz = g.bucketHz(detector == 1 ? 21.0 : 21.15);
        ConvChunk &s1 = step(bins(1, toneHz, 0.1), true, false);
        ASSERT_EQ(s1.lockCount, 1);
        ASSERT_EQ(s1.firstBucket + s1.bucketVec.points(), 21);
        const std::vector<double> first = buckets(s1);
        EXPECT_FALSE(bi.lockMarked(21));
        const double level = sl.correctedPeakLevel(s1.locks[0]);
        EXPECT_NEAR(level, db(0.1), kLevelTolerance);

        // Step 2 sees the tone below its band (no lock of its own) ...
        ConvChunk &s2 = step(bins(2, toneHz, 0.1), true, false);
        EXPECT_EQ(s2.lockCount, 0);
        ASSERT_EQ(s2.firstBucket, 21);
        // ... and shows the carried level in its bucket 0.
        if (detector == 1)
            EXPECT_NEAR(s2.bucketVec.data()[0], level, 1e-3);
        else
            EXPECT_DOUBLE_EQ(s2.bucketVec.data()[0], level) << detector;
        EXPECT_EQ(bi.lockMarked(21), detector != 1);
        EXPECT_EQ(buckets(s1), first);
    }
}

// The lock's own bucket takes its level when it is higher, or up to 1 dB
// lower while the bucket holds no lock level yet; a marked bucket only rises.
TEST_F(LockStage, LockBucketRule) {
    planFor(0);
    const double toneHz = g.bucketHz(10.0);
    const int32_t i = 10;
    struct Case {
        double below;  // level this far below the bucket's own value
        bool taken;
    };
    for (const Case &k : {Case{-0.5, true}, Case{0.9, true}, Case{1.1, false}}) {
        bi.reset();
        ConvChunk &c = step(bins(1, toneHz, 0.1), false, false);
        ASSERT_EQ(c.lockCount, 1);
        ASSERT_EQ(c.firstBucket, 0);
        const double own = c.bucketVec.data()[i];
        const double want = own - k.below;
        c.locks[0].appliedCorrection = c.locks[0].peakLevel - want;
        bi.applyLockOption1(sl, c);
        EXPECT_NEAR(c.bucketVec.data()[i], k.taken ? want : own, 1e-9) << k.below;
        EXPECT_EQ(bi.lockMarked(i), k.taken) << k.below;
        if (!k.taken) continue;
        // Marked: a lower level (and the lobe it brings) leaves it alone, a
        // higher one raises it.
        c.locks[0].appliedCorrection += 0.5;
        bi.applyLockOption1(sl, c);
        EXPECT_NEAR(c.bucketVec.data()[i], want, 1e-9);
        c.locks[0].appliedCorrection -= 1.0;
        bi.applyLockOption1(sl, c);
        EXPECT_NEAR(c.bucketVec.data()[i], want + 0.5, 1e-9);
    }
}

// The skirt walk, both ways: a strong tone in step 2 near its high edge
// walks up through step 3's first buckets, one near its low edge down
// through step 1's last buckets.  The neighbours' own bins miss the tone
// (floor only, as when a receiver's band edge removes it), so the walk runs
// until the skirt falls to -60 dB.
struct SkirtCase {
    int32_t detector;
    bool upwards;
};

class SkirtWalk : public LockStage, public ::testing::WithParamInterface<SkirtCase> {
  protected:
    // Steps 1 .. 3, the tone in step 2; the buckets of each step after all
    // three have been converted.
    std::vector<std::vector<double>> sweep(double toneHz, bool opt2) {
        bi.reset();
        ConvChunk *c[3];
        for (int32_t s = 1; s <= 3; ++s) c[s - 1] = &step(s == 2 ? bins(2, toneHz, 1.0) : bins(s), false, opt2);
        source = c[1];
        return {buckets(*c[0]), buckets(*c[1]), buckets(*c[2])};
    }
    const ConvChunk *source = nullptr;  // step 2 of the last sweep
};

TEST_P(SkirtWalk, RaisesTheNeighboursBucketsToTheWindowShape) {
    const SkirtCase c = GetParam();
    planFor(c.detector);
    const int32_t dst = c.upwards ? 3 : 1;
    // 1.3 bins inside step 2's band.
    const double toneHz = c.upwards ? g.highHz(2) - 1.3 * g.binSpacing : g.lowHz(2) + 1.3 * g.binSpacing;
    const std::vector<std::vector<double>> off = sweep(toneHz, false);
    const std::vector<std::vector<double>> on = sweep(toneHz, true);
    ASSERT_EQ(source->stepIndex, 2);
    ASSERT_EQ(source->lockCount, 1);
    EXPECT_EQ(source->lockNearHigh, c.upwards ? 1 : 0);
    EXPECT_EQ(source->lockNearLow, c.upwards ? 0 : 1);
    const corvane::SiglockRecord &lock = source->locks[0];
    const double level = sl.correctedPeakLevel(lock);
    EXPECT_NEAR(level, 0.0, kLevelTolerance);
    const double lockHz = g.binHz(2, lock.position());
    EXPECT_NEAR(lockHz, toneHz, 0.02 * g.binSpacing);

    // Only the target step changes.
    for (int32_t s = 1; s <= 3; ++s) EXPECT_TRUE(s == dst || on[s - 1] == off[s - 1]) << "step " << s;
    const std::vector<double> &got = on[dst - 1];
    const int32_t count = static_cast<int32_t>(got.size());
    ASSERT_GT(count, 10);
    const int32_t firstBucket = dst == 1 ? 0 : 45;
    const double *shape = d.dirWinShape().data();
    bool walking = true;
    int raised = 0;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t i = c.upwards ? k : count - 1 - k;
        const double edgeHz = g.bucketHz(firstBucket + i + measuringEdge(c.detector, c.upwards));
        const double t = skirtPoint(g, binsPerUnit, 2, dst, lockHz, edgeHz);
        const double skirt = t <= 256.0 ? 10.0 * std::log10(shape[static_cast<size_t>(t)]) : -HUGE_VAL;
        // The walk goes on while the skirt is above -60 dB and not below
        // the bucket's own value.
        walking = walking && skirt > -60.0 && skirt + level >= off[dst - 1][i];
        if (!walking) {
            EXPECT_EQ(got[i], off[dst - 1][i]) << "bucket " << i << " is past the walk";
            continue;
        }
        ++raised;
        EXPECT_NEAR(got[i], skirt + level, 1e-9) << "bucket " << i << " t " << t;
        // Never above the window's response from the lock where the bucket
        // reaches nearest to it.
        const double nearHz = g.bucketHz(firstBucket + i + measuringEdge(0, c.upwards));
        EXPECT_LE(got[i], toneResponseDb(window, d.fftSize(), (nearHz - lockHz) / g.binSpacing, 1.0) + level)
            << "bucket " << i;
    }
    // The average detector's bucket 0 upwards is shared with step 2, whose
    // bins near the tone it already averages: the walk ends there.
    EXPECT_GE(raised, c.detector == 3 && c.upwards ? 0 : 1);
    EXPECT_LT(raised, count);
}

INSTANTIATE_TEST_SUITE_P(BothWays, SkirtWalk,
                         ::testing::Values(SkirtCase{0, true}, SkirtCase{0, false}, SkirtCase{1, true},
                                           SkirtCase{1, false}, SkirtCase{2, true}, SkirtCase{2, false},
                                           SkirtCase{3, true}, SkirtCase{3, false}, SkirtCase{4, true},
                                           SkirtCase{4, false}));

// A lock whose skirt at the edge is below -60 dB flags nothing; a flagged
// one whose skirt is below the neighbour's first bucket (which step 1's own
// bins completed) changes nothing either.
TEST_F(LockStage, NoWalkWithoutReach) {
    planFor(0);
    for (double inside : {6.0, 4.5}) {
        const double toneHz = g.highHz(1) - inside * g.binSpacing;
        bi.reset();
        step(bins(1, toneHz, 1.0), false, false);
        const std::vector<double> plain = buckets(step(bins(2), false, false));
        bi.reset();
        ConvChunk &s1 = step(bins(1, toneHz, 1.0), false, true);
        ASSERT_EQ(s1.lockCount, 1);
        EXPECT_EQ(s1.lockNearHigh, inside < 5.5 ? 1 : 0) << inside;
        EXPECT_EQ(buckets(step(bins(2), false, true)), plain) << inside;
    }
}

// Lock records of any content: every loop stops at the chunk's lock count
// (at most 50), nothing is read outside the bins or written outside the
// buckets, and no level that is not finite reaches a bucket.
TEST_F(LockStage, HostileLockRecordsStayInBounds) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (int32_t detector = 0; detector <= 4; ++detector) {
        planFor(detector);
        for (int32_t s = 1; s <= d.numSteps(); ++s) {
            ConvChunk &cur = bi.current();
            ConvChunk &prev = bi.previous();
            const int32_t n = bi.advance();
            bi.begin(cur, n, g.centreHz(n));
            const std::vector<double> v = bins(n, g.centreHz(n), 0.1);
            cur.binVec.setSize(static_cast<int32_t>(v.size()));
            std::copy(v.begin(), v.end(), cur.binVec.data());
            const double positions[] = {-1e9, -3.0, 0.0, 0.5, 24.9, 25.0, 49.95, 50.0, 51.0, 1e9, nan, inf};
            int32_t r = 0;
            for (double x : positions) {
                corvane::SiglockRecord &rec = cur.locks[r++];
                rec.found = true;
                rec.peakBin = std::isfinite(x) ? static_cast<int32_t>(std::floor(std::clamp(x, -1e9, 1e9))) : 0;
                rec.peakOffset = std::isfinite(x) ? x - rec.peakBin : x;
                rec.peakLevel = r % 3 == 0 ? nan : r % 3 == 1 ? 1e300 : -20.0;
            }
            for (int32_t count : {1000, -7, r}) {
                cur.lockCount = count;
                bi.markLockEdges(cur);
            }
            cur.lockCount = 1000;  // far more than the records
            bi.bucketize(cur);
            bi.applyLockOption1(sl, cur);
            bi.applyLockOption2(sl, prev, cur);
            for (double b : buckets(cur)) EXPECT_FALSE(std::isnan(b)) << detector << " step " << n;
        }
        EXPECT_TRUE(bi.complete());
    }
}

}  // namespace
