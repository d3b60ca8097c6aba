// The frequency plan: the start-up example worked through, each planning
// rule, each diagnostic parameter, and settings that cannot be met.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "engine/corvane.h"
#include "engine/pipeline/fft_directive.h"
#include "engine/pipeline/window_table.h"
#include "engine/pipeline/window_vec.h"
#include "plan_fixture.h"
#include "platform/alloc_layer.h"

namespace {

using corvane::FFTDirective;

// Plans frequency sweeps from start-up, altered and unusable settings, and compares the resulting
// steps, buckets, window and FFT with worked numbers. Tests on the PlanTest fixture edit its cfg,
// call plan() and read the outcome from d. The diagnostic parameters also live in d, so one has to
// be set before the plan it is meant to affect, and it stays set for later plans in the same test.
// The last tests build their own FFTDirective to check the exported setter, the window storage
// reserved on construction, and the limits and replacement values applied to bad input.
double bw3OfKaiser() {
    corvane::WindowTable::instance().compute(12);
    // The expected lengths put this near 1.82, since the window length is rate * bw3 / RBW,
    // rounded: 2500000 * 1.82 / 50000 = 91 samples.
    return corvane::WindowTable::instance().entry(12)->bw3;
}

TEST_F(PlanTest, StartupSettingsWorkedThrough) {
    plan();
    EXPECT_DOUBLE_EQ(d.usableBw(), 1020000.0);
    EXPECT_EQ(d.sampleRate(), 2500000.0);
    // Spacing divides the span by the 136 gaps between 137 points, while the bucket span counts
    // 137 whole buckets. It therefore reaches half a bucket beyond the span at each end, 5036765
    // Hz in all.
    EXPECT_DOUBLE_EQ(d.bucketSpacing(), 5000000.0 / 136);
    EXPECT_DOUBLE_EQ(d.bucketSpan(), 137 * 5000000.0 / 136);
    EXPECT_EQ(d.windowIndex(), 12);
    EXPECT_EQ(d.windowLength(), 91);
    EXPECT_LT(d.windowShape(), 3.5);
    EXPECT_GT(d.windowShape(), 3.4);
    // 1.2 * 91 = 109.2 samples, and the next power of two is 128.
    EXPECT_EQ(d.fftSize(), 128);
    EXPECT_EQ(d.fftSizeCopy(), 128);
    EXPECT_EQ(d.binSpacing(), 2500000.0 / 128);
    EXPECT_EQ(d.numSteps(), 6);
    EXPECT_DOUBLE_EQ(d.stepWidth(), 859765.625);
    // The first step lies 2.5 step widths below the centre: six steps have five gaps between their
    // centres, and half of those fall on each side.
    EXPECT_DOUBLE_EQ(d.startOffset(), -2149414.0625);
    EXPECT_EQ(d.numBins(), 51);
    EXPECT_DOUBLE_EQ(d.binsSpan(), 50 * 19531.25);
    EXPECT_DOUBLE_EQ(d.acqSeconds(), 91 / 2500000.0);
    EXPECT_DOUBLE_EQ(d.windowSeconds(), bw3OfKaiser() / 50000.0);
    EXPECT_EQ(d.complexSampling(), 1);
    // The flags are 0 or 1, so a zero sum means that all five are off.
    EXPECT_EQ(d.pairedOn() + d.siglockOn() + d.siglockOpt1() + d.siglockOpt2() + d.ifCompOn(), 0);
    EXPECT_EQ(d.adjusted(), 0);
    EXPECT_EQ(d.windowSpec().length, 91);
    EXPECT_EQ(d.windowSpec().index, 12);
    EXPECT_EQ(d.windowSpec().shape, d.windowShape());
    EXPECT_EQ(d.windowSpec().reusable, 1);
}

// The shape is moved so that the rounded length keeps the bandwidth: the
// Kaiser window of the adjusted shape, 91 samples long at 2.5 MHz, has a
// 3.01 dB bandwidth close to 50 kHz again.
TEST_F(PlanTest, AdjustedShapeRestoresTheBandwidth) {
    plan();
    corvane::WindowVec w;
    w.makeFamily(256, corvane::kFamilyKaiser, d.windowShape());
    const double rbw = w.measure(3.01) * 2500000.0 / 91;
    corvane::WindowVec unadjusted;
    unadjusted.makeFamily(256, corvane::kFamilyKaiser, 3.5);
    const double rbw35 = unadjusted.measure(3.01) * 2500000.0 / 91;
    EXPECT_LT(std::fabs(rbw - 50000.0), 0.2 * std::fabs(rbw35 - 50000.0));
}

// The vector has 64 points per unit of its x axis (256 / 16384 = 1 / 64), so index 64 is the
// response one unit from the peak. Planning refills the same vector whenever the shape changes.
TEST_F(PlanTest, ShapeVectorFollowsTheShape) {
    plan();
    corvane::DspVector &s = d.dirWinShape();
    EXPECT_STREQ(s.tag(), "DirWinFdSha");
    ASSERT_EQ(s.points(), 257);
    EXPECT_EQ(s.data()[0], 1.0);
    EXPECT_EQ(s.meta().xStep, 256.0 / 16384.0);
    EXPECT_EQ(d.lastShape(), d.windowShape());
    // Copied out because s refers to the directive's own vector, which the second plan overwrites.
    const double adjustedAt64 = s.data()[64];
    d.setMiscParm(corvane::kDiagNoShapeAdjust, 1.0);
    plan();
    EXPECT_EQ(d.windowShape(), 3.5);
    const corvane::DspVector *table = corvane::WindowTable::instance().entry(12)->shape;
    ASSERT_NE(table, nullptr);
    // With the adjustment off, the vector has to equal the table's entry exactly, so no tolerance
    // is given.
    for (int k = 0; k < 257; ++k) ASSERT_EQ(s.data()[k], table->data()[k]) << k;
    EXPECT_NE(s.data()[64], adjustedAt64);
}

// The bucket spacing follows the replaced count: 10 points have 9 gaps. The planned count is read
// from d.cfg(), as cfg holds the request.
TEST_F(PlanTest, FewPointsArePlannedAsTenAndReported) {
    cfg.numPoints = 3;
    plan();
    EXPECT_EQ(d.cfg().numPoints, 10);
    EXPECT_DOUBLE_EQ(d.bucketSpacing(), 5000000.0 / 9);
    EXPECT_EQ(d.adjusted(), 1);
}

// The bucket span is 900000 * 137 / 136 = 906618 Hz. That is more than the 859766 Hz step of the
// start-up plan but less than the usable 1020000 Hz, so a single step still covers it, with no
// guard band taken off.
TEST_F(PlanTest, NarrowSpanIsOneStepAtTheCentre) {
    cfg.spanHz = 900000.0;
    plan();
    EXPECT_EQ(d.numSteps(), 1);
    EXPECT_DOUBLE_EQ(d.stepWidth(), d.bucketSpan());
    EXPECT_EQ(d.startOffset(), 0.0);
    EXPECT_EQ(d.adjusted(), 0);
}

TEST_F(PlanTest, StepsLimitedByTheBucketSpan) {
    // 1 kHz sampling: 408 Hz per step, a 5 kHz span would need 13 steps;
    // floor(5036.8 / 1000) = 5 allowed.
    cfg.sampleRateHz = 1000.0;
    cfg.spanHz = 5000.0;
    // Lowered along with the sample rate to keep the window at about 1.82 * 1000 / 10 = 182
    // samples. At 50 kHz the window would fall below five samples, and the RBW change would set
    // adjusted() as well, hiding the step limit's part in it.
    cfg.rbwHz = 10.0;
    plan();
    EXPECT_EQ(d.numSteps(), 5);
    EXPECT_EQ(d.adjusted(), 1);
}

// The start-up plan has 6 steps, so the odd request gives 7. The steps have to stay within the
// usable bandwidth and together still cover the bucket span.
TEST_F(PlanTest, OddStepCountAddsAStep) {
    cfg.oddStepCount = 1;
    plan();
    EXPECT_EQ(d.numSteps() % 2, 1);
    EXPECT_EQ(d.numSteps(), 7);
    EXPECT_LE(d.stepWidth(), d.usableBw());
    EXPECT_GE(d.stepWidth() * d.numSteps(), d.bucketSpan());
}

TEST_F(PlanTest, WideRbwIsHalvedUntilFiveSamples) {
    cfg.rbwHz = 2000000.0;  // 2.3 samples
    plan();
    EXPECT_EQ(d.cfg().rbwHz, 1000000.0);
    // One halving is enough: 2500000 * 1.82 / 1000000 = 4.55, which rounds to 5.
    EXPECT_EQ(d.windowLength(), 5);
    EXPECT_EQ(d.windowShape(), 3.5) << "no shape adjustment after halving";
    EXPECT_EQ(d.adjusted(), 1);
    EXPECT_FALSE(d.ifCompEffective());
}

// Runs the PlanTest set-up with an acquisition limit of 50 samples, which the 91-sample start-up
// window exceeds.
class NarrowLimit : public PlanTest {
  protected:
    NarrowLimit() : PlanTest(50) {}
};

// At 50 kHz the window needs 91 samples. Doubling the RBW once gives 45.5, rounded to 46, which
// fits into 50. IF compensation remains switched on as requested but no longer counts as
// effective, so the two queries have to be checked separately.
TEST_F(NarrowLimit, NarrowRbwIsDoubledIntoTheLimitAndAveragingDropped) {
    cfg.averageCount = 4;
    cfg.acqPerStep = 6;
    cfg.ifCompensation = 1;
    plan();
    EXPECT_EQ(d.cfg().rbwHz, 100000.0);
    EXPECT_EQ(d.windowLength(), 46);
    EXPECT_EQ(d.cfg().averageCount, 1);
    EXPECT_EQ(d.cfg().acqPerStep, 1);
    EXPECT_EQ(d.adjusted(), 1);
    EXPECT_EQ(d.ifCompOn(), 1);
    EXPECT_FALSE(d.ifCompEffective());
    EXPECT_EQ(d.fftSize(), 64) << "no 1.2 oversizing once adjusted";
}

// Two windows of 46 samples need 92 and do not fit into 50, whereas two of 23 need 46 and do. The
// request stays set throughout; only the RBW decides, and each plan works the flag out afresh.
TEST_F(NarrowLimit, PairedStepsNeedTwoWindowsWithinTheLimit) {
    cfg.pairedSteps = 1;
    cfg.rbwHz = 100000.0;  // 46 samples, more than 50 / 2
    plan();
    EXPECT_EQ(d.pairedOn(), 0);
    cfg.rbwHz = 200000.0;  // 23 samples
    plan();
    EXPECT_EQ(d.pairedOn(), 1);
}

TEST_F(PlanTest, NormalDetectorWithNarrowRbwShiftsHalfABucket) {
    cfg.detector = 4;
    cfg.rbwHz = 10000.0;  // < 0.355 * 36765
    plan();
    const double shifted = d.startOffset();
    cfg.detector = 0;
    plan();
    // The second plan differs only in the detector, so the difference is the shift alone, about
    // 18382 Hz. The tolerance allows for rounding in offsets of millions of hertz.
    EXPECT_NEAR(shifted - d.startOffset(), 0.5 * d.bucketSpacing(), 1e-6);
}

// ---- diagnostic parameters ------------------------------------------------

TEST_F(PlanTest, Parameter2TurnsIfCompensationOff) {
    cfg.ifCompensation = 1;
    d.setMiscParm(2, 1.0);
    plan();
    EXPECT_EQ(d.ifCompOn(), 1);
    EXPECT_TRUE(d.ifCompEffective());
    // The value matters here, not just that the parameter is set: 1.0 left compensation on and 2.0
    // turns it off.
    d.setMiscParm(2, 2.0);
    plan();
    EXPECT_EQ(d.ifCompOn(), 0);
}

TEST_F(PlanTest, Parameter3AddsASample) {
    // Zero counts as a set value, so the extra sample appears even with 0.0.
    d.setMiscParm(3, 0.0);
    plan();
    EXPECT_EQ(d.windowLength(), 92);
}

TEST_F(PlanTest, Parameter4KeepsTheShape) {
    d.setMiscParm(4, 1.0);
    plan();
    EXPECT_EQ(d.windowShape(), 3.5);
    EXPECT_EQ(d.windowLength(), 91);
}

// One row of signal-lock inputs and the flags expected from them; p7, p8 and p9 go into diagnostic
// parameters 7, 8 and 9. In the rows below, -1 in p7 switches the lock on without enable. With the
// lock on, -1 in p8 gives option 1, and -1 or NaN in p9 gives option 2, unless the RBW is as
// narrow as 10 kHz.
struct SiglockCase {
    bool enable;
    double p7, p8, p9;
    double rbw;
    int on, opt1, opt2;
};

class PlanSiglock : public PlanTest, public ::testing::WithParamInterface<SiglockCase> {};

TEST_P(PlanSiglock, FlagsAndBins) {
    const SiglockCase c = GetParam();
    cfg.siglockEnable = c.enable;
    cfg.rbwHz = c.rbw;
    d.setMiscParm(7, c.p7);
    d.setMiscParm(8, c.p8);
    d.setMiscParm(9, c.p9);
    plan();
    EXPECT_EQ(d.siglockOn(), c.on);
    EXPECT_EQ(d.siglockOpt1(), c.opt1);
    EXPECT_EQ(d.siglockOpt2(), c.opt2);
    // Signal lock widens the kept bins by 4 fftSize / windowLength bins.
    double need = 4 * d.binSpacing() + d.stepWidth();
    if (c.on) need += double(d.fftSize()) / d.windowLength() * 4 * d.binSpacing();
    // The start-up step is 44.02 bins wide, so need is 48.02 bins: rounded up to 49, plus one is
    // 50, made odd as 51. The lock's 4 * 128 / 91 = 5.63 bins on top of the same need would give
    // 53.65, then 54, then 55.
    int m = int(std::ceil(need / d.binSpacing())) + 1;
    if (m % 2 == 0) ++m;
    EXPECT_EQ(d.numBins(), std::min(m, d.fftSize() - 1));
}

INSTANTIATE_TEST_SUITE_P(
    Parameters, PlanSiglock,
    ::testing::Values(SiglockCase{false, 1, 1, 1, 50000, 0, 0, 0}, SiglockCase{true, 1, 1, 1, 50000, 1, 0, 0},
                      SiglockCase{false, -1, 1, 1, 50000, 1, 0, 0}, SiglockCase{true, 1, -1, 1, 50000, 1, 1, 0},
                      SiglockCase{true, 1, 1, -1, 50000, 1, 0, 1}, SiglockCase{true, 1, 1, -1, 10000, 1, 0, 0},
                      SiglockCase{false, 1, -1, -1, 50000, 0, 0, 0}, SiglockCase{true, 1, 1, NAN, 50000, 1, 0, 1}));

TEST_F(PlanTest, Parameter12DropsTheOversizing) {
    // A window of exactly 120 samples: 1.2 times is 144, so 256; without, 128.
    cfg.rbwHz = 2500000.0 * bw3OfKaiser() / 120.0;
    plan();
    // Asserted first because both FFT sizes below hold only for this length.
    ASSERT_EQ(d.windowLength(), 120);
    EXPECT_EQ(d.fftSize(), 256);
    d.setMiscParm(12, 1.0);
    plan();
    EXPECT_EQ(d.fftSize(), 128);
}

// The counterpart to the 120-sample window: 1.2 * 100 = 120 still fits into 128, so the oversizing
// does not cost a larger transform.
TEST_F(PlanTest, HundredSampleWindowGets128) {
    cfg.rbwHz = 2500000.0 * bw3OfKaiser() / 100.0;
    plan();
    ASSERT_EQ(d.windowLength(), 100);
    EXPECT_EQ(d.fftSize(), 128);
}

struct DoublingCase {
    double value;
    int fft;
};

class PlanDoubling : public PlanTest, public ::testing::WithParamInterface<DoublingCase> {};

// The value is rounded to a number of doublings: 0.4 gives none and 2.6 gives three, 128 * 8 =
// 1024. 9.0 stops at four, 2048, and a negative value counts as not set. The bin spacing has to
// follow the enlarged FFT.
TEST_P(PlanDoubling, Parameter13DoublesTheFft) {
    d.setMiscParm(13, GetParam().value);
    plan();
    EXPECT_EQ(d.fftSize(), GetParam().fft);
    EXPECT_EQ(d.binSpacing(), 2500000.0 / GetParam().fft);
}

INSTANTIATE_TEST_SUITE_P(Values, PlanDoubling,
                         ::testing::Values(DoublingCase{0.0, 128}, DoublingCase{0.4, 128}, DoublingCase{1.0, 256},
                                           DoublingCase{2.6, 1024}, DoublingCase{9.0, 2048}, DoublingCase{-1.0, 128}));

TEST_F(PlanTest, Parameter15PlansWithoutGuardBand) {
    d.setMiscParm(15, 1.0);
    plan();
    EXPECT_EQ(d.numSteps(), 5);  // ceil(5036765 / 1020000)
    // Without the guard band the steps divide the bucket span evenly, 5036765 / 5 = 1007353 Hz,
    // instead of keeping a fixed width and overshooting the ends.
    EXPECT_DOUBLE_EQ(d.stepWidth(), d.bucketSpan() / 5);
    EXPECT_DOUBLE_EQ(d.startOffset(), (d.stepWidth() - d.bucketSpan()) * 0.5);
}

// Indices 0 to 16 are accepted, and those outside are ignored on setting and read as not set. Zero
// is a real value, while NaN leaves a parameter unset. The output pointer may be omitted or null
// when only the set state is wanted.
TEST_F(PlanTest, MiscParmBoundsAndSetRule) {
    double out = 0.0;
    EXPECT_FALSE(d.getMiscParm(0, &out));
    d.setMiscParm(0, 0.0);
    EXPECT_TRUE(d.getMiscParm(0, &out));
    EXPECT_EQ(out, 0.0);
    d.setMiscParm(1, NAN);
    EXPECT_FALSE(d.getMiscParm(1));
    d.setMiscParm(16, 5.0);
    EXPECT_TRUE(d.getMiscParm(16, nullptr));
    d.setMiscParm(17, 5.0);
    d.setMiscParm(-1, 5.0);
    EXPECT_FALSE(d.getMiscParm(17));
    EXPECT_FALSE(d.getMiscParm(-1));
}

// The export hands back the index it was given whether or not anything was stored, so the stored
// value has to be read through the directive itself.
TEST(DirectiveExport, StoresIntoTheCurrentDirectiveOnly) {
    EXPECT_EQ(directiveMiscDiagParm(3, 1.0), 3) << "no directive: nothing stored";
    {
        // The inner block ends this directive's life before the checks below, which expect no
        // current directive once it is destroyed.
        FFTDirective d(0);
        EXPECT_EQ(FFTDirective::current(), &d);
        EXPECT_EQ(directiveMiscDiagParm(13, 2.0), 13);
        double v = 0.0;
        EXPECT_TRUE(d.getMiscParm(13, &v));
        EXPECT_EQ(v, 2.0);
        EXPECT_EQ(directiveMiscDiagParm(17, 1.0), 17);
        EXPECT_EQ(directiveMiscDiagParm(-4, 1.0), -4);
        // A negative value clears the 2.0 stored above, so the parameter reads as not set again.
        EXPECT_EQ(directiveMiscDiagParm(13, -1.0), 13);
        EXPECT_FALSE(d.getMiscParm(13));
    }
    EXPECT_EQ(FFTDirective::current(), nullptr);
    EXPECT_EQ(directiveMiscDiagParm(3, 1.0), 3);
}

TEST(DirectiveConstruction, ReservesTheAcquisitionWindow) {
    FFTDirective d(4096);
    EXPECT_EQ(corvane::acquisitionLimit(), 4096);
    ASSERT_NE(d.windowSpec().window, nullptr);
    const corvane::WindowVec &w = *d.windowSpec().window;
    EXPECT_GE(w.capacity(), 4096);
    // Storage is reserved, but no window has been made yet: the capacity is there while the point
    // count is still 0.
    EXPECT_EQ(w.points(), 0);
    EXPECT_EQ(w.kind, 20);
    EXPECT_EQ(w.family, 15);
    EXPECT_EQ(w.shape, 1.0);
    EXPECT_EQ(d.windowSpec().reusable, 1);
    EXPECT_EQ(d.dirWinShape().points(), 257);
    EXPECT_EQ(d.lastShape(), 1.0);
    EXPECT_STREQ(d.identity.name(), "FFTDirective");
    // Kept to compare addresses later: a reallocation while the first window is made would move
    // the data.
    const double *block = w.data();
    corvane::SeqMoConfig c;
    c.applyStartupValues();
    d.plan(c);
    d.prepareWindow();
    EXPECT_EQ(d.windowSpec().window->data(), block) << "the first window uses the reserved storage";
    EXPECT_EQ(d.windowSpec().window->points(), 91);
    FFTDirective none(0);
    EXPECT_EQ(none.windowSpec().window, nullptr);
}

// ---- settings that cannot be met ----------------------------------------

struct BadCase {
    // One row of bad settings. Rows are filled by position, so the field order must match the
    // table below. maxSamples is the directive's acquisition limit, where 0 selects the default of
    // 1000000, and what becomes the test's name.
    const char *what;
    double span, rbw, rate, usable;
    int32_t points, det, avgType, avg, acq, window;
    bool odd, paired;
    int32_t maxSamples;
};

class PlanBadSettings : public ::testing::TestWithParam<BadCase> {};

// Every plan ends quickly with every value in range, and reports that it
// changed a request.
TEST_P(PlanBadSettings, EndsInRangeAndAdjusted) {
    const BadCase c = GetParam();
    // A huge acquisition limit reserves that much window storage: refuse it
    // rather than have the machine hand out gigabytes.
    plat::layer_simulate_available(64u << 20);
    FFTDirective d(c.maxSamples);
    corvane::SeqMoConfig cfg;
    cfg.update(c.span, c.rbw, c.points, c.det, c.avgType, c.rate, c.acq, c.avg, 40.8, 1, c.odd, c.paired, 0);
    // Written straight into the record, replacing the 40.8 passed to update(), so the planner
    // itself meets the bad percentage.
    cfg.usableBwPercent = c.usable;
    cfg.windowIndex = c.window;
    const auto t0 = std::chrono::steady_clock::now();
    d.plan(cfg);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(seconds, 5.0);
    EXPECT_EQ(d.adjusted(), 1);
    const int32_t limit = c.maxSamples > 0 ? std::min(c.maxSamples, 1 << 30) : 1000000;
    EXPECT_GE(d.windowLength(), 1);
    EXPECT_LE(d.windowLength(), limit);
    EXPECT_GE(d.fftSize(), 32);
    EXPECT_LE(d.fftSize(), 1 << 30);
    // A power of two shares no bit with the number below it, e.g. 128 & 127 = 0.
    EXPECT_EQ(d.fftSize() & (d.fftSize() - 1), 0);
    EXPECT_GE(d.fftSize(), std::min(d.windowLength(), 1 << 30));
    EXPECT_GE(d.numBins(), 1);
    EXPECT_LT(d.numBins(), d.fftSize());
    EXPECT_EQ(d.numBins() % 2, 1);
    EXPECT_GE(d.numSteps(), 1);
    EXPECT_LE(d.numSteps(), corvane::kMaxSteps);
    EXPECT_GE(d.cfg().numPoints, 10);
    EXPECT_LE(d.cfg().numPoints, 1 << 20);
    EXPECT_GE(d.cfg().averageCount, 1);
    EXPECT_LE(d.cfg().averageCount, 1000000);
    EXPECT_GE(d.cfg().acqPerStep, 1);
    EXPECT_LE(d.cfg().acqPerStep, 1000000);
    EXPECT_GE(d.cfg().detector, 0);
    EXPECT_LE(d.cfg().detector, 4);
    EXPECT_GE(d.cfg().averageType, 0);
    EXPECT_LE(d.cfg().averageType, 2);
    for (double v : {d.sampleRate(), d.usableBw(), d.bucketSpacing(), d.bucketSpan(), d.stepWidth(), d.startOffset(),
                     d.binSpacing(), d.binsSpan(), d.cfg().rbwHz, d.cfg().spanHz, d.windowShape(), d.acqSeconds()})
        EXPECT_TRUE(std::isfinite(v)) << v;
    // Has to run even when a check fails. EXPECT carries on after a failure, but an ASSERT above
    // would return early and leave the simulated memory limit in force for later tests.
    plat::layer_reset();
}

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The names must be unique and use only letters, digits and underscores. The smallest 32-bit
// integer is written as -2147483647 - 1 because the literal 2147483648 does not fit an int.
INSTANTIATE_TEST_SUITE_P(
    Settings, PlanBadSettings,
    ::testing::Values(
        BadCase{"nan_everything", kNan, kNan, kNan, kNan, 137, 0, 1, 1, 1, 12, false, false, 100000},
        BadCase{"negative_span_rbw", -5e6, -1.0, 2.5e6, 40.8, 137, 0, 1, 1, 1, 12, false, false, 0},
        BadCase{"infinite", kInf, kInf, kInf, kInf, 137, 0, 1, 1, 1, 12, false, true, 100000},
        BadCase{"zero_rbw", 5e6, 0.0, 2.5e6, 40.8, 137, 0, 1, 1, 1, 12, true, false, 100000},
        BadCase{"huge_span", 1e308, 50000, 2.5e6, 40.8, 137, 0, 1, 1, 1, 12, true, true, 100000},
        BadCase{"max_span", 1.7976931348623157e308, 1e-300, 1e-300, 40.8, 137, 4, 1, 1, 1, 12, false, false, 100000},
        BadCase{"tiny_rate", 5e6, 50000, 1e-300, 40.8, 137, 0, 1, 1, 1, 12, false, false, 100000},
        BadCase{"huge_rate", 5e6, 1e-300, 1e300, 40.8, 137, 0, 1, 1, 1, 12, false, false, 100000},
        BadCase{"huge_points", 5e6, 50000, 2.5e6, 40.8, 2147483647, 0, 1, 1, 1, 12, false, false, 100000},
        BadCase{"negative_points", 5e6, 50000, 2.5e6, 40.8, -2147483647 - 1, 0, 1, 1, 1, 12, false, false, 100000},
        BadCase{"counts", 5e6, 50000, 2.5e6, 40.8, 137, 0, 1, -3, 2147483647, 12, false, false, 100000},
        BadCase{"detector", 5e6, 50000, 2.5e6, 40.8, 137, 7, 1, 1, 1, 12, false, false, 100000},
        BadCase{"average_type", 5e6, 50000, 2.5e6, 40.8, 137, 0, -1, 1, 1, 12, false, false, 100000},
        BadCase{"window_index", 5e6, 50000, 2.5e6, 40.8, 137, 0, 1, 1, 1, 40, false, false, 100000},
        BadCase{"limit_below_five", 5e6, 2e6, 2.5e6, 40.8, 137, 0, 1, 1, 1, 12, false, true, 3},
        BadCase{"tiny_usable", 5e9, 50000, 2.5e6, 1e-9, 1000, 0, 1, 1, 1, 12, true, true, 100000},
        BadCase{"huge_limit", 5e6, 1e-3, 2.5e6, 40.8, 137, 0, 1, 1, 1, 12, false, false, 2147483647}),
    [](const auto &info) { return std::string(info.param.what); });

// Pins the substitutes for unusable values, where the table above checks only ranges. The
// parameterised tests register under Settings/PlanBadSettings, so this plain test forms a suite of
// its own.
TEST(PlanBadSettings, ReplacementValues) {
    FFTDirective d(100000);
    corvane::SeqMoConfig cfg;
    cfg.applyStartupValues();
    cfg.spanHz = kNan;
    cfg.rbwHz = -3.0;
    cfg.sampleRateHz = kInf;
    cfg.detector = 9;
    cfg.averageType = 3;
    d.plan(cfg);
    EXPECT_EQ(d.cfg().spanHz, 50000000.0);
    // 1 MHz gives a window of 4.55, rounded to 5 samples, so the substitute itself needs no
    // halving.
    EXPECT_EQ(d.cfg().rbwHz, 1000000.0);
    EXPECT_EQ(d.sampleRate(), 2500000.0);
    EXPECT_EQ(d.cfg().detector, 1);
    EXPECT_EQ(d.cfg().averageType, 0);
    // Restores the fields spoiled above, so that the zero rate is the only unusual setting in the
    // second plan.
    cfg.applyStartupValues();
    cfg.sampleRateHz = 0.0;  // the record's "not given": no adjustment
    d.plan(cfg);
    EXPECT_EQ(d.sampleRate(), 2500000.0);
    EXPECT_EQ(d.adjusted(), 0);
}

}  // namespace
