// IF compensation: planted responses, resampling onto a grid, band slots and
// ranges, the coarse band grid, rebuilding only when an id or the grid
// changes, removal in the spectrum's unit, mirror and offset, coverage, lock
// flattening, and the inputs the host must not be able to hurt us with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/correction/freq_response.h"
#include "engine/correction/if_compensator.h"
#include "engine/pipeline/conv_chunk.h"
#include "platform/alloc_layer.h"

namespace {

using corvane::ConvChunk;
using corvane::DspVector;
using corvane::FreqCorrBehavior;
using corvane::FreqResponseVec;
using corvane::IFCompensator;
using corvane::kXFrequency;
using corvane::kYAmplitudeRatio;
using corvane::kYDecibel;
using corvane::kYDecibelRatio;
using corvane::kYLinear;
using corvane::kYLinearPower;
using corvane::kYPowerRatio;
using corvane::kYRaw;
using corvane::SiglockFactory;
using corvane::SiglockRecord;

// Drives IFCompensator from planted responses to the corrected block and compares the outcome with
// closed formulas: flat levels, straight slopes and a cubic. plantDif and plantAif store decibel
// responses under an id; compensate then picks the band's slot, brings both responses onto grids
// taken from the spectrum, gives each lock's lobe a single value and removes the net correction
// from chunk.binVec in place. Rig ties a compensator, a chunk and a copy of the input together, so
// the usual order is plant, spectrum, run, then input minus output, with restore before a further
// run on a block that was changed. Some tests call prepareCorrections, removeCorrection or
// resampleFrom directly to see one stage alone.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
// Absolute and in dB. The sloped corrections reach about 240 dB in LockRig, so this allows for
// rounding of sums of that size and nothing more.
constexpr double kTol = 1e-9;

// Test names of the parameter tables: each case's name.
struct CaseName {
    // Works for any case type with a name member. googletest needs the names to be unique within a
    // suite and made of letters, digits or underscores, so a new table row must follow that.
    template <class P>
    std::string operator()(const ::testing::TestParamInfo<P> &info) const {
        return info.param.name;
    }
};

// Returns a copy, so a result taken before a further run keeps its values. A vector without
// storage comes back empty, which lets a test compare it like any other.
std::vector<double> valuesOf(const DspVector &v) {
    const double *d = v.data();
    return d ? std::vector<double>(d, d + v.points()) : std::vector<double>();
}

// The reshape has to come first: copyFromHost receives only a pointer, so the number of values can
// come only from the vector itself. The axes are not set here, and Rig::restore relies on that.
void setValues(DspVector &v, const std::vector<double> &y) {
    v.reshape(static_cast<int32_t>(y.size()), false, false);
    v.copyFromHost(y.data());
}

void setSpectrum(DspVector &v, const std::vector<double> &y, double x0, double dx, int32_t unit) {
    setValues(v, y);
    v.setAxisX(kXFrequency, x0, dx);
    v.setAxisY(unit, 0.0, 1.0);
}

// A spectrum with texture, so that a shifted or mirrored correction shows.
std::vector<double> textureDb(int n) {
    std::vector<double> y(n);
    for (int i = 0; i < n; ++i) y[i] = -40.0 + 7.0 * std::sin(0.7 * i) + 0.01 * i;
    return y;
}

// Values lie between 0.001 and 0.003 and never reach zero, because the tests in linear units
// divide by the input to compare relative errors.
std::vector<double> texturePositive(int n) {
    std::vector<double> y(n);
    for (int i = 0; i < n; ++i) y[i] = 1e-3 * (2.0 + std::sin(0.7 * i));
    return y;
}

// count values of f at offsets (i - count/2) * spacing, as the host plants them.
std::vector<double> sampled(int count, double spacing, const std::function<double(double)> &f) {
    std::vector<double> y(count);
    // With 401 values 1 kHz apart, i = 0 is read at -200 kHz, i = 200 at 0 Hz and i = 400 at +200
    // kHz. An odd count is symmetric about 0 Hz; an even one would lack the point at the upper
    // end.
    for (int i = 0; i < count; ++i) y[i] = f((i - count / 2) * spacing);
    return y;
}

// The sloped responses: the DIF runs 0.5 dB per kHz along the spectrum's x
// axis, the band response 1 dB per kHz plus 0.7 dB along the IF offset.
double difSlope(double x) { return 0.5e-3 * x; }
// Gives 40.7 dB at +40 kHz and -39.3 dB at -40 kHz, so reading the response mirrored changes the
// result everywhere except at 0 Hz.
double bandSlope(double f) { return 0.7 + 1e-3 * f; }

void plantFlatDif(IFCompensator &c, int32_t id, double db) {
    const double v[3] = {db, db, db};
    c.plantDif(id, v, 3, 1e5);
}

// Three points 100 kHz apart span -100 to +100 kHz. That span matters for the band response, since
// a block that reaches too far beyond it is left uncorrected.
void plantFlatAif(IFCompensator &c, int32_t id, int32_t band, int32_t last, double db) {
    const double v[3] = {db, db, db};
    c.plantAif(id, band, last, v, 3, 1e5);
}

// The count and spacing are given twice, to sampled and to plantDif, and must agree, or the
// planted slope would no longer be difSlope.
void plantSlopedDif(IFCompensator &c, int32_t id) {
    const std::vector<double> v = sampled(401, 1000.0, difSlope);
    c.plantDif(id, v.data(), 401, 1000.0);
}

void plantSlopedAif(IFCompensator &c, int32_t id, int32_t band, int32_t last) {
    const std::vector<double> v = sampled(401, 1000.0, bandSlope);
    c.plantAif(id, band, last, v.data(), 401, 1000.0);
}

// Every test leaves the allocation layer as it found it.
class IfTest : public ::testing::Test {
  protected:
    // TearDown also runs after a failed ASSERT has left the test body early, so a simulated
    // allocation failure cannot leak into the next test.
    void TearDown() override { plat::layer_reset(); }
};

// The same reset for parameterised tests, which need TestWithParam as their base and so cannot
// derive from IfTest.
template <class P>
class IfTestP : public ::testing::TestWithParam<P> {
  protected:
    void TearDown() override { plat::layer_reset(); }
};

// A compensator, a chunk and the chunk's input spectrum centred on IF offset 0.
struct Rig {
    IFCompensator comp;
    ConvChunk chunk{16};
    std::vector<double> input;
    double x0 = 0.0, dx = 0.0;
    int h = 0;

    explicit Rig(int32_t bands = 4) : comp(bands) {}
    // Puts bin n / 2 at 0 Hz: 16 bins of 1 kHz start at -8 kHz with bin 8 in the middle, and 17
    // bins also start at -8 kHz. kYRaw gets the decibel texture because a spectrum in that unit
    // has its correction subtracted, as for decibels.
    void spectrum(int n, double spacing, int32_t unit = kYDecibel) {
        input = unit == kYDecibel || unit == kYRaw ? textureDb(n) : texturePositive(n);
        h = n / 2;
        dx = spacing;
        x0 = -h * spacing;
        setSpectrum(chunk.binVec, input, x0, dx, unit);
    }
    // Puts back the values only and leaves the x axis alone, so an axis changed by a test
    // survives. Without it a second run would correct a spectrum that has been corrected once.
    void restore() { setValues(chunk.binVec, input); }
    std::vector<double> out() const { return valuesOf(chunk.binVec); }
    bool run(int32_t band, bool inverted = false, double offset = 0.0) {
        return comp.compensate(chunk, band, inverted, offset);
    }
    // Net correction of bin position pos (fractional allowed) for the
    // sloped responses read without mirror or offset; both are linear in
    // pos, so a lock's interpolated correction is this at its position.
    double slopedNetAt(double pos) const { return difSlope(x0 + pos * dx) + bandSlope((pos - h) * dx); }
};

// ---------------------------------------------------------------------------
// Planting

TEST_F(IfTest, EvenCountIsCentredWithAZeroDbLastPoint) {
    IFCompensator c(2);
    const double v[4] = {1.5, -2.0, 3.0, 4.0};
    c.plantDif(7, v, 4, 1000.0);
    const FreqResponseVec &r = c.difResponse();
    // Four values become five points: index 4 / 2 = 2 sits at 0 Hz, and the added 0 dB point at
    // +2000 Hz makes the axis symmetric.
    ASSERT_EQ(r.points(), 5);
    EXPECT_FALSE(r.isComplex());
    EXPECT_EQ(valuesOf(r), (std::vector<double>{1.5, -2.0, 3.0, 4.0, 0.0}));
    EXPECT_EQ(r.x(0), -2000.0);
    EXPECT_EQ(r.x(2), 0.0);
    EXPECT_EQ(r.x(4), 2000.0);
    EXPECT_EQ(r.meta().xUnit, kXFrequency);
    EXPECT_EQ(r.meta().xStep, 1000.0);
    EXPECT_EQ(r.meta().yUnit, kYDecibelRatio);
    EXPECT_EQ(r.meta().yOffset, 0.0);
    EXPECT_EQ(r.meta().yScale, 1.0);
    EXPECT_EQ(r.plantedId, 7);

    // An odd count keeps its points; the middle one sits at 0 Hz.
    c.plantAif(3, 1, 1, v, 3, 250.0);
    const FreqResponseVec *b = c.bandResponse(1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(valuesOf(*b), (std::vector<double>{1.5, -2.0, 3.0}));
    EXPECT_EQ(b->x(0), -250.0);
    EXPECT_EQ(b->x(1), 0.0);
    EXPECT_EQ(b->plantedId, 3);
}

TEST_F(IfTest, DifWithTheSameIdIsNotReplanted) {
    IFCompensator c(2);
    const double a[3] = {1.0, 2.0, 3.0};
    const double b[5] = {9.0, 9.0, 9.0, 9.0, 9.0};
    EXPECT_EQ(c.difResponse().plantedId, -1);
    c.plantDif(5, a, 3, 100.0);
    // The id alone decides. The second planting is dropped whole, with its values, count and
    // spacing, although all three differ; a host with new data must use a new id, as the planting
    // with id 6 does.
    c.plantDif(5, b, 5, 50.0);
    EXPECT_EQ(valuesOf(c.difResponse()), (std::vector<double>{1.0, 2.0, 3.0}));
    EXPECT_EQ(c.difResponse().meta().xStep, 100.0);
    c.plantDif(6, b, 5, 50.0);
    EXPECT_EQ(valuesOf(c.difResponse()), (std::vector<double>(5, 9.0)));
    EXPECT_EQ(c.difResponse().plantedId, 6);
}

// Slot states, one character per slot: '.' no slot, 'e' a claimed response
// without points (a stopper or never planted), 'p' a planted response.
std::string slotMap(const IFCompensator &c) {
    std::string m;
    for (int32_t s = 0; s < c.bandCount(); ++s) {
        const FreqResponseVec *r = c.bandResponse(s);
        // A slot owns its response and its correction together, so one being null while the other
        // exists would be a broken slot. Each use of slotMap checks this along the way.
        EXPECT_EQ(r == nullptr, c.bandCorrection(s) == nullptr) << "slot " << s;
        m += !r ? '.' : r->points() > 0 ? 'p' : 'e';
    }
    return m;
}

// Two single-band plantings fill slots 2 and 4, each with a stopper right after it. Replanting id
// 7 over bands 2 to 5 keeps the old values of slot 2, since the id is unchanged, but still clears
// slots 3 to 5, the planted slot 4 included, and claims slot 6 as the new stopper.
TEST_F(IfTest, AifWithTheSameIdStillEmptiesTheRangeAndClaimsTheSlotAfter) {
    IFCompensator c(8);
    const double a[3] = {1.0, 2.0, 3.0}, b[3] = {4.0, 5.0, 6.0}, other[3] = {-1.0, -1.0, -1.0};
    c.plantAif(7, 2, 2, a, 3, 1000.0);
    c.plantAif(9, 4, 4, b, 3, 1000.0);
    EXPECT_EQ(slotMap(c), "..pepe..");
    c.plantAif(7, 2, 5, other, 3, 1000.0);
    EXPECT_EQ(slotMap(c), "..p...e.");
    EXPECT_EQ(valuesOf(*c.bandResponse(2)), (std::vector<double>{1.0, 2.0, 3.0}));
    EXPECT_EQ(c.bandResponse(6)->plantedId, -1);
}

TEST_F(IfTest, BandRangeServesItsBandsAndTheSlotAfterStopsTheSearch) {
    Rig r(8);
    plantFlatDif(r.comp, 1, 0.0);
    plantFlatAif(r.comp, 1, 2, 5, 2.0);
    EXPECT_EQ(slotMap(r.comp), "..p...e.");
    r.spectrum(16, 1000.0);
    struct Expect {
        int32_t band;
        bool ok;
        int32_t slot;
    };
    // Slot 0 is never used; bands 6 and 7 meet the stopper; a band beyond
    // the slots searches from the last one.
    for (const Expect &e :
         {Expect{-1, false, 0}, Expect{0, false, 0}, Expect{1, false, 0}, Expect{2, true, 2}, Expect{3, true, 2},
          Expect{4, true, 2}, Expect{5, true, 2}, Expect{6, false, 0}, Expect{7, false, 0}, Expect{100, false, 0}}) {
        double g = 0.0;
        int32_t slot = -1;
        // The search runs down from the band to the nearest claimed slot. Band 4 passes the
        // unclaimed slots 4 and 3 and finds slot 2, while band 7 meets the stopper in slot 6 and
        // is refused. The slot starts at -1, so the expected 0 shows that a refusal writes it too.
        EXPECT_EQ(r.comp.prepareCorrections(r.chunk.binVec, e.band, &g, &slot), e.ok) << "band " << e.band;
        EXPECT_EQ(slot, e.slot) << "band " << e.band;
        // The previous band may have changed the spectrum, so it is put back before each run;
        // otherwise a refusal could not be checked against the input.
        r.restore();
        EXPECT_EQ(r.run(e.band), e.ok) << "band " << e.band;
        if (!e.ok) {
            EXPECT_EQ(r.out(), r.input) << "band " << e.band;
        }
    }
    // Planting the stopper's band serves the bands above it.
    plantFlatAif(r.comp, 2, 6, 7, 2.0);
    double g = 0.0;
    int32_t slot = -1;
    EXPECT_TRUE(r.comp.prepareCorrections(r.chunk.binVec, 7, &g, &slot));
    EXPECT_EQ(slot, 6);
    EXPECT_TRUE(r.comp.prepareCorrections(r.chunk.binVec, kIntMax, &g, &slot));
    EXPECT_EQ(slot, 6);
}

TEST_F(IfTest, SlotZeroIsNeverUsed) {
    Rig r(4);
    plantFlatDif(r.comp, 1, 0.0);
    plantFlatAif(r.comp, 1, 0, 3, 2.0);
    // Slot 0 does accept a planting, and the range to 3 clears the other slots. The refusals below
    // therefore come from the search, which does not accept slot 0 as a result even when band 0
    // itself is asked for.
    EXPECT_EQ(slotMap(r.comp), "p...");
    r.spectrum(16, 1000.0);
    for (int32_t band = 0; band < 4; ++band) {
        EXPECT_FALSE(r.run(band)) << "band " << band;
        EXPECT_EQ(r.out(), r.input);
    }
}

struct BandRangeCase {
    const char *name;
    int32_t band;
    int32_t last;
    const char *slots;  // after planting over slot 3 (planted) and 4 (stopper)
};

class IfBandRange : public IfTestP<BandRangeCase> {};

TEST_P(IfBandRange, BandsOutsideTheSlotsAreIgnoredAndTheLastBandIsClamped) {
    const BandRangeCase &c = GetParam();
    IFCompensator comp(8);
    const double base[3] = {1.0, 2.0, 3.0}, other[3] = {4.0, 5.0, 6.0};
    comp.plantAif(1, 3, 3, base, 3, 1000.0);
    ASSERT_EQ(slotMap(comp), "...pe...");
    comp.plantAif(2, c.band, c.last, other, 3, 1000.0);
    ASSERT_EQ(slotMap(comp), c.slots);
    // Only the range that starts below slot 3 removes it. In the other rows its planted values
    // have to survive, not merely its state.
    if (c.slots[3] == 'p') {
        EXPECT_EQ(valuesOf(*comp.bandResponse(3)), (std::vector<double>{1.0, 2.0, 3.0}));
    }
}

// The last band is brought into the range from the band itself to the last slot. A range of 5 to 1
// acts as 5 to 5, with a stopper in 6; 6 to the largest int acts as 6 to 7, with no stopper. The
// limit must be applied before last + 1 is formed, since that sum would overflow for the largest
// int.
INSTANTIATE_TEST_SUITE_P(Bands, IfBandRange,
                         ::testing::Values(BandRangeCase{"BandBelowZero", -1, 5, "...pe..."},
                                           BandRangeCase{"BandAtCount", 8, 8, "...pe..."},
                                           BandRangeCase{"BandLargest", kIntMax, kIntMax, "...pe..."},
                                           BandRangeCase{"BandSmallest", kIntMin, 3, "...pe..."},
                                           BandRangeCase{"LastBelowBand", 5, 1, "...pepe."},
                                           BandRangeCase{"LastLargest", 6, kIntMax, "...pe.p."},
                                           BandRangeCase{"LastSmallest", 6, kIntMin, "...pe.pe"},
                                           BandRangeCase{"RangeOverTheRest", 2, 7, "..p....."}),
                         CaseName());

TEST_F(IfTest, ClaimsOutsideTheSlotsAreRefused) {
    IFCompensator comp(4);
    comp.claimBandRange(2, 2);
    ASSERT_EQ(slotMap(comp), "..ee");
    EXPECT_EQ(comp.claimBand(-1), nullptr);
    EXPECT_EQ(comp.claimBand(4), nullptr);
    EXPECT_EQ(comp.claimBandRange(-5, 3), nullptr);
    EXPECT_EQ(comp.claimBandRange(4, 9), nullptr);
    EXPECT_EQ(comp.claimBandRange(kIntMax, kIntMax), nullptr);
    EXPECT_EQ(slotMap(comp), "..ee");
    // A claim returns the response of its first slot. The range reaches the end of the four slots,
    // so 2 and 3 are released and no stopper follows, which turns ..ee into .e...
    const FreqResponseVec *claimed = comp.claimBandRange(1, kIntMax);
    EXPECT_EQ(claimed, comp.bandResponse(1));
    EXPECT_NE(claimed, nullptr);
    EXPECT_EQ(slotMap(comp), ".e..");
    // A construction without slots still has one.
    EXPECT_EQ(IFCompensator(0).bandCount(), 1);
    EXPECT_EQ(IFCompensator(-7).bandCount(), 1);
}

// ---------------------------------------------------------------------------
// Resampling

// Uniform Catmull-Rom in its Hermite form: tangents (c - a) / 2 and (d - b) / 2
// at b (t = 0) and c (t = 1).
double catmullRom(double a, double b, double c, double d, double t) {
    const double m0 = (c - a) / 2, m1 = (d - b) / 2;
    const double t2 = t * t, t3 = t2 * t;
    // At t = 0 this is b and at t = 1 it is c. For 0, 1, 8, 27 and t = 0.5 the tangents are 4 and
    // 13, and the sum 0.5 + 0.5 + 4 - 1.625 is 3.375, the value listed for x = -0.5 in the cube
    // test.
    return (2 * t3 - 3 * t2 + 1) * b + (t3 - 2 * t2 + t) * m0 + (-2 * t3 + 3 * t2) * c + (t3 - t2) * m1;
}

// The resampled value at x of a source of ns points from xs0 spaced dxs:
// Catmull-Rom where both neighbours of the interval exist (when smooth),
// linear otherwise, linear extrapolation beyond the ends.
double expectedResample(const std::vector<double> &src, double xs0, double dxs, double x, bool smooth) {
    const int ns = static_cast<int>(src.size());
    // A single point has no interval, and the limit ns - 2 below would be -1.
    if (ns == 1) return src[0];
    const double u = (x - xs0) / dxs;
    // Limiting the interval but not t is what extrapolates. For the cube source, x = 3 gives u =
    // 5, interval 3 and t = 2, so 27 + 37 * 2 = 101; x = -2.5 gives interval 0 and t = -0.5, so
    // -0.5.
    const int seg = std::max(0, std::min(ns - 2, static_cast<int>(std::floor(u))));
    const double t = u - seg;
    if (smooth && seg >= 1 && seg + 2 <= ns - 1)
        return catmullRom(src[seg - 1], src[seg], src[seg + 1], src[seg + 2], t);
    return src[seg] + (src[seg + 1] - src[seg]) * t;
}

// Fills a response directly so that its axis may start anywhere, whereas plantResponse centres its
// values on 0 Hz.
void makeSource(FreqResponseVec &s, const std::vector<double> &y, double x0, double dx) {
    setValues(s, y);
    s.setAxisX(kXFrequency, x0, dx);
    s.setAxisY(kYDecibelRatio, 0.0, 1.0);
    s.plantedId = 1;
}

struct ResampleSpot {
    double x;
    double smooth;  // worked out by hand for the cube source
    double linear;
};

struct ResampleCase {
    const char *name;
    bool smooth;
    bool forward;
};

class IfResample : public IfTestP<ResampleCase> {};

// The source k^3 for k = 0..4 at x = -2..2 Hz, read every 0.25 Hz from
// -2.5 to +3 Hz: Catmull-Rom in the two inner intervals, linear in the
// outer ones and beyond the ends.
TEST_P(IfResample, CubeSourceAgainstHandWorkedValues) {
    const ResampleCase &c = GetParam();
    const std::vector<double> src = {0.0, 1.0, 8.0, 27.0, 64.0};
    FreqResponseVec s;
    s.plantResponse(1, src.data(), 5, 1.0);
    ASSERT_EQ(s.x(0), -2.0);
    FreqCorrBehavior corr(&s);
    EXPECT_FALSE(corr.valid);
    const int n = 23;
    corr.resampleFrom(n, -2.5, 0.25, c.forward, c.smooth);
    ASSERT_TRUE(corr.valid);
    ASSERT_EQ(corr.points(), n);
    EXPECT_EQ(corr.meta().xUnit, kXFrequency);
    EXPECT_EQ(corr.meta().xStart, -2.5);
    EXPECT_EQ(corr.meta().xStep, 0.25);
    EXPECT_EQ(corr.meta().yUnit, kYDecibelRatio);
    EXPECT_EQ(corr.meta().yOffset, 0.0);
    EXPECT_EQ(corr.meta().yScale, 1.0);
    const std::vector<double> y = valuesOf(corr);
    // A reversed resampling stores the value for x = -2.5 + 0.25 j at index n - 1 - j, while the
    // axis still reports start -2.5 and step 0.25. Anyone reading a reversed correction must
    // therefore turn the index round rather than trust x(i).
    auto at = [&](int j) { return y[c.forward ? j : n - 1 - j]; };
    for (int j = 0; j < n; ++j) {
        const double x = -2.5 + 0.25 * j;
        EXPECT_NEAR(at(j), expectedResample(src, -2.0, 1.0, x, c.smooth), 1e-12) << "x " << x;
    }
    // These fixed numbers guard against an error shared by the code and expectedResample. At x =
    // -0.75, a quarter into the interval from 1 to 8, linear gives 1 + 7 / 4 = 2.75 and
    // Catmull-Rom 2.046875. At 1.5, in an outer interval, both give 45.5.
    for (const ResampleSpot &p :
         {ResampleSpot{-2.5, -0.5, -0.5}, ResampleSpot{-1.5, 0.5, 0.5}, ResampleSpot{-0.75, 2.046875, 2.75},
          ResampleSpot{-0.5, 3.375, 4.5}, ResampleSpot{0.5, 15.625, 17.5}, ResampleSpot{1.5, 45.5, 45.5},
          ResampleSpot{3.0, 101.0, 101.0}}) {
        // The offsets are multiples of 0.25, exact in binary, so the cast cuts nothing off: x =
        // -0.75 gives index 7.
        const int j = static_cast<int>((p.x + 2.5) * 4);
        EXPECT_NEAR(at(j), c.smooth ? p.smooth : p.linear, 1e-12) << "x " << p.x;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, IfResample,
                         ::testing::Values(ResampleCase{"SmoothForward", true, true},
                                           ResampleCase{"SmoothReversed", true, false},
                                           ResampleCase{"LinearForward", false, true},
                                           ResampleCase{"LinearReversed", false, false}),
                         CaseName());

// Catmull-Rom reproduces a quadratic exactly between the inner points, which
// linear interpolation misses by up to a quarter of the second difference.
TEST_F(IfTest, SmoothResamplingReproducesAQuadraticInside) {
    auto q = [](double x) { return 3.0 - 0.2 * x + 0.05 * x * x; };
    const std::vector<double> src = sampled(21, 10.0, q);
    FreqResponseVec s;
    s.plantResponse(1, src.data(), 21, 10.0);
    FreqCorrBehavior smooth(&s), linear(&s);
    const int n = 101;  // -90 .. +90 Hz: the intervals with both neighbours
    smooth.resampleFrom(n, -90.0, 1.8, true, true);
    linear.resampleFrom(n, -90.0, 1.8, true, false);
    double linearError = 0.0;
    for (int j = 0; j < n; ++j) {
        const double x = -90.0 + 1.8 * j;
        EXPECT_NEAR(smooth.data()[j], q(x), 1e-11) << "x " << x;
        linearError = std::max(linearError, std::fabs(linear.data()[j] - q(x)));
    }
    // Halfway between two source points the linear reading is off by 0.05 * 5 * 5 = 1.25, and x =
    // -45 on this grid is such a midpoint. The bound proves that the smooth flag really selects
    // another method.
    EXPECT_GT(linearError, 1.0);
}

struct ShortSourceCase {
    const char *name;
    std::vector<double> values;
    bool catmullRomInside;
};

class IfShortSource : public IfTestP<ShortSourceCase> {};

// Sources of 2 and 3 points have no interval with a neighbour on both sides:
// smoothing changes nothing.  From 4 points the middle interval is smoothed.
TEST_P(IfShortSource, SmoothingNeedsAPointOnBothSides) {
    const ShortSourceCase &c = GetParam();
    FreqResponseVec s;
    makeSource(s, c.values, -5.0, 10.0);
    FreqCorrBehavior smooth(&s), linear(&s);
    const int n = 81;  // -15 .. +25 Hz, beyond both ends of the sources
    smooth.resampleFrom(n, -15.0, 0.5, true, true);
    linear.resampleFrom(n, -15.0, 0.5, true, false);
    ASSERT_TRUE(smooth.valid);
    double differs = 0.0;
    for (int j = 0; j < n; ++j) {
        const double x = -15.0 + 0.5 * j;
        EXPECT_NEAR(linear.data()[j], expectedResample(c.values, -5.0, 10.0, x, false), 1e-12) << "x " << x;
        EXPECT_NEAR(smooth.data()[j], expectedResample(c.values, -5.0, 10.0, x, true), 1e-12) << "x " << x;
        differs = std::max(differs, std::fabs(smooth.data()[j] - linear.data()[j]));
    }
    // For four points the middle interval runs from 5 to 15 Hz, and at 10 Hz the readings are
    // 3.375 and 4.5. Shorter sources must agree to the last bit, so the difference is compared
    // with exactly 0.
    if (c.catmullRomInside)
        EXPECT_GT(differs, 0.1);
    else
        EXPECT_EQ(differs, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Sources, IfShortSource,
                         ::testing::Values(ShortSourceCase{"TwoPoints", {0.0, 10.0}, false},
                                           ShortSourceCase{"ThreePoints", {0.0, 1.0, 8.0}, false},
                                           ShortSourceCase{"FourPoints", {0.0, 1.0, 8.0, 27.0}, true}),
                         CaseName());

TEST_F(IfTest, OnePointIsConstantAndNoPointIsNotValid) {
    FreqResponseVec one;
    makeSource(one, {4.5}, 0.0, 1.0);
    FreqCorrBehavior corr(&one);
    // The grid lies far from the single point at 0 Hz, yet each reading is 4.5: with no second
    // point there is no slope to extend.
    corr.resampleFrom(7, -300.0, 100.0, true, true);
    ASSERT_TRUE(corr.valid);
    EXPECT_EQ(valuesOf(corr), std::vector<double>(7, 4.5));

    FreqResponseVec empty;
    FreqCorrBehavior fromEmpty(&empty);
    fromEmpty.resampleFrom(7, -300.0, 100.0, true, true);
    EXPECT_FALSE(fromEmpty.valid);

    // A valid correction stops being valid when its source has emptied.
    corr.source = &empty;
    // Clearing the flag matters because the correction may still hold values from the earlier
    // resampling, which must not be applied once their source is gone.
    corr.resampleFrom(7, -300.0, 100.0, true, true);
    EXPECT_FALSE(corr.valid);

    FreqCorrBehavior noSource(nullptr);
    noSource.resampleFrom(7, -300.0, 100.0, true, true);
    EXPECT_FALSE(noSource.valid);

    FreqCorrBehavior negative(&one);
    negative.resampleFrom(-3, 0.0, 1.0, true, true);
    EXPECT_FALSE(negative.valid);
}

TEST_F(IfTest, ResamplingWithoutStorageIsNotValid) {
    FreqResponseVec s;
    makeSource(s, {1.0, 2.0, 3.0}, -1.0, 1.0);
    FreqCorrBehavior corr(&s);
    // An argument of 0 lets no allocation succeed, so the first one requested fails. The
    // correction must end with no points and not valid, and the same object must work again once
    // the layer is reset.
    plat::layer_fail_after(0);
    corr.resampleFrom(50, -2.0, 0.1, true, true);
    EXPECT_FALSE(corr.valid);
    EXPECT_EQ(corr.points(), 0);
    plat::layer_reset();
    corr.resampleFrom(50, -2.0, 0.1, true, true);
    EXPECT_TRUE(corr.valid);
}

// ---------------------------------------------------------------------------
// The band grid

struct GridCase {
    const char *name;
    double dx;
    double gridScale;
    int32_t bandPoints;  // for a band response spanning 200 kHz
};

class IfGridScale : public IfTestP<GridCase> {};

TEST_P(IfGridScale, BandCorrectionSampledAboutEveryFiveKilohertz) {
    const GridCase &c = GetParam();
    Rig r(2);
    plantFlatDif(r.comp, 1, 0.0);
    const std::vector<double> band = sampled(201, 1000.0, bandSlope);
    r.comp.plantAif(1, 1, 1, band.data(), 201, 1000.0);
    r.spectrum(8, c.dx);
    double g = 0.0;
    int32_t slot = 0;
    ASSERT_TRUE(r.comp.prepareCorrections(r.chunk.binVec, 1, &g, &slot));
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(g, c.gridScale);

    const FreqCorrBehavior &dif = r.comp.difCorrection();
    EXPECT_EQ(dif.points(), 8);
    EXPECT_EQ(dif.x(0), r.x0);
    EXPECT_EQ(dif.meta().xStep, c.dx);

    const FreqCorrBehavior &b = *r.comp.bandCorrection(1);
    const double l = c.gridScale * c.dx;
    ASSERT_EQ(b.points(), c.bandPoints);
    EXPECT_EQ(b.meta().xStep, l);
    // The band grid is built outwards from 0 Hz with equal counts on both sides, so its middle
    // index is the zero offset: 20 of 41 points.
    const int centre = (c.bandPoints - 1) / 2;
    EXPECT_NEAR(b.x(centre), 0.0, 1e-9);
    for (int k = 0; k < b.points(); ++k) EXPECT_NEAR(b.data()[k], bandSlope((k - centre) * l), kTol) << "k " << k;
}

// Narrow bins are grouped towards a 5 kHz step, 50 x 100 Hz, and wide ones divided, 12 kHz / 2 = 6
// kHz. The response reaches 100 kHz each way, so a step l gives 2 * floor(100 kHz / l) + 1 points:
// 6 kHz fits 16 times, hence 33, and 3 kHz fits 33 times, hence 67.
INSTANTIATE_TEST_SUITE_P(
    Spacings, IfGridScale,
    ::testing::Values(GridCase{"Bins100Hz", 100.0, 50.0, 41}, GridCase{"Bins3kHz", 3000.0, 1.0, 67},
                      GridCase{"Bins7kHz", 7000.0, 1.0, 29}, GridCase{"Bins12kHz", 12000.0, 0.5, 33},
                      GridCase{"Bins20kHz", 20000.0, 0.25, 41}, GridCase{"Bins2500Hz", 2500.0, 2.0, 41},
                      GridCase{"Bins4999Hz", 4999.0, 1.0, 41}, GridCase{"Bins9999Hz", 9999.0, 0.5, 41},
                      GridCase{"Bins10kHz", 10000.0, 0.5, 41}),
    CaseName());

// ---------------------------------------------------------------------------
// Rebuilding only when an id or the grid changes

constexpr double kMark = 777.25;

// The cast writes into the live correction rather than a copy. No sloped response used here yields
// 777.25 as its first value, and the number is exact in binary, so marked can compare with ==.
void mark(const FreqCorrBehavior &c) { const_cast<double *>(c.data())[0] = kMark; }
bool marked(const FreqCorrBehavior &c) { return c.points() > 0 && c.data()[0] == kMark; }

struct RebuildCase {
    const char *name;
    // Applied between two successful runs; the flags below tell which of the two corrections must
    // then have lost its mark.
    std::function<void(Rig &)> change;
    bool difRebuilt;
    bool bandRebuilt;
};

class IfRebuild : public IfTestP<RebuildCase> {};

// Corrections carry a mark in their storage: a rebuild overwrites it.
TEST_P(IfRebuild, OnlyAChangedIdOrGridRebuilds) {
    const RebuildCase &c = GetParam();
    Rig r(4);
    plantSlopedDif(r.comp, 1);
    plantSlopedAif(r.comp, 1, 1, 1);
    r.spectrum(32, 1000.0);
    ASSERT_TRUE(r.run(1));
    mark(r.comp.difCorrection());
    mark(*r.comp.bandCorrection(1));
    c.change(r);
    // Follows the change on purpose: when the change replaced the spectrum, the input is the new
    // one, and when it moved only the axis, that axis is kept. The marks spoil the first
    // correction value, so this test looks at the marks and not at the corrected spectrum.
    r.restore();
    ASSERT_TRUE(r.run(1));
    EXPECT_EQ(marked(r.comp.difCorrection()), !c.difRebuilt);
    EXPECT_EQ(marked(*r.comp.bandCorrection(1)), !c.bandRebuilt);
}

// Plants flat 9 dB in place of a slope. With id 1 the call repeats an id in use and must change
// nothing; with id 2 it replaces the response.
void flatPlant(IFCompensator &c, bool dif, int32_t id) {
    if (dif)
        plantFlatDif(c, id, 9.0);
    else
        plantFlatAif(c, id, 1, 1, 9.0);
}

// The DIF correction depends on the start, spacing and count of the spectrum, the band correction
// only on its own step and span. 1 kHz and 500 Hz bins both group to 5 kHz, 5 x 1000 and 10 x 500,
// so the band part is kept. 2 kHz bins have no whole multiple of 5 kHz, so the step changes and
// both are rebuilt.
INSTANTIATE_TEST_SUITE_P(
    Changes, IfRebuild,
    ::testing::Values(RebuildCase{"Nothing", [](Rig &) {}, false, false},
                      RebuildCase{"SameDifId", [](Rig &r) { flatPlant(r.comp, true, 1); }, false, false},
                      RebuildCase{"SameAifId", [](Rig &r) { flatPlant(r.comp, false, 1); }, false, false},
                      RebuildCase{"NewDifId", [](Rig &r) { flatPlant(r.comp, true, 2); }, true, false},
                      RebuildCase{"NewAifId", [](Rig &r) { flatPlant(r.comp, false, 2); }, false, true},
                      RebuildCase{"ShiftedStart",
                                  [](Rig &r) { r.chunk.binVec.setAxisX(kXFrequency, -15000.0, 1000.0); }, true, false},
                      RebuildCase{"MorePoints", [](Rig &r) { r.spectrum(48, 1000.0); }, true, false},
                      // 500 Hz bins keep the 5 kHz band step and its points.
                      RebuildCase{"HalfSpacingSameBandStep", [](Rig &r) { r.spectrum(32, 500.0); }, true, false},
                      RebuildCase{"NewBandStep", [](Rig &r) { r.spectrum(32, 2000.0); }, true, true}),
    CaseName());

TEST_F(IfTest, ResultFollowsNewIdsOnly) {
    Rig r(2);
    plantFlatDif(r.comp, 1, 3.0);
    plantFlatAif(r.comp, 1, 1, 1, 2.0);
    r.spectrum(16, 1000.0);
    // Reports how far one bin drops in a fresh run. The responses are flat, so bin 5 stands for
    // the whole block.
    auto lowering = [&r] {
        r.restore();
        EXPECT_TRUE(r.run(1));
        return r.input[5] - r.out()[5];
    };
    EXPECT_NEAR(lowering(), 5.0, 1e-12);
    plantFlatDif(r.comp, 1, 10.0);
    EXPECT_NEAR(lowering(), 5.0, 1e-12);
    plantFlatDif(r.comp, 2, 10.0);
    // The id 2 brings 10 + 2 = 12 dB. The band response of 7 dB is then ignored under the old id 1
    // and counts only under id 2, for 10 + 7 = 17.
    EXPECT_NEAR(lowering(), 12.0, 1e-12);
    plantFlatAif(r.comp, 1, 1, 1, 7.0);
    EXPECT_NEAR(lowering(), 12.0, 1e-12);
    plantFlatAif(r.comp, 2, 1, 1, 7.0);
    EXPECT_NEAR(lowering(), 17.0, 1e-12);
}

// ---------------------------------------------------------------------------
// Removal

struct FlatCase {
    const char *name;
    int32_t band;
    bool inverted;
    double offset;
};

class IfFlat : public IfTestP<FlatCase> {};

TEST_P(IfFlat, PlusThreeAndPlusTwoDbLowerEveryBinByFive) {
    const FlatCase &c = GetParam();
    Rig r(4);
    plantFlatDif(r.comp, 1, 3.0);
    plantFlatAif(r.comp, 1, 1, 3, 2.0);
    r.spectrum(64, 1000.0);
    ASSERT_TRUE(r.run(c.band, c.inverted, c.offset));
    const std::vector<double> y = r.out();
    for (int i = 0; i < 64; ++i) EXPECT_NEAR(r.input[i] - y[i], 5.0, 1e-12) << "bin " << i;
    EXPECT_EQ(r.comp.netCorrection().meta().yUnit, kYDecibelRatio);
}

// A flat response hides mirror and offset, so the drop must stay 5 dB. The range from 1 to 3
// serves bands 2 and 3 from slot 1, and band 100 starts its search at the last slot, 3, and ends
// in slot 1 too. Bins reach 32 kHz from the centre, which keeps the offsets within the planted 100
// kHz.
INSTANTIATE_TEST_SUITE_P(Blocks, IfFlat,
                         ::testing::Values(FlatCase{"Band1", 1, false, 0.0}, FlatCase{"Band3Mirrored", 3, true, 0.0},
                                           FlatCase{"Band2Offset", 2, false, 12345.0},
                                           FlatCase{"BandBeyondSlots", 100, true, -7000.0}),
                         CaseName());

struct SpectrumUnitCase {
    const char *name;
    int32_t unit;
    double factor;  // the spectrum is divided by it (dB: 5 is subtracted)
    int32_t correctionUnit;
};

class IfSpectrumUnit : public IfTestP<SpectrumUnitCase> {};

TEST_P(IfSpectrumUnit, FiveDbRemovedInTheSpectrumsUnit) {
    const SpectrumUnitCase &c = GetParam();
    Rig r(2);
    plantFlatDif(r.comp, 1, 3.0);
    plantFlatAif(r.comp, 1, 1, 1, 2.0);
    r.spectrum(32, 1000.0, c.unit);
    ASSERT_TRUE(r.run(1));
    const std::vector<double> y = r.out();
    for (int i = 0; i < 32; ++i) {
        // A factor of 0.0 marks the units where 5 is subtracted. The others compare a quotient
        // with 1, because an absolute tolerance would mean little for inputs near 0.001.
        if (c.factor == 0.0)
            EXPECT_NEAR(y[i], r.input[i] - 5.0, 1e-12) << "bin " << i;
        else
            EXPECT_NEAR(y[i] / (r.input[i] / c.factor), 1.0, 1e-12) << "bin " << i;
    }
    EXPECT_EQ(r.chunk.binVec.meta().yUnit, c.unit);
    EXPECT_EQ(r.comp.netCorrection().meta().yUnit, c.correctionUnit);
}

INSTANTIATE_TEST_SUITE_P(
    Units, IfSpectrumUnit,
    ::testing::Values(SpectrumUnitCase{"LinearPower", kYLinearPower, 3.1622776601683795, kYPowerRatio},
                      SpectrumUnitCase{"LinearAmplitude", kYLinear, 1.7782794100389228, kYAmplitudeRatio},
                      SpectrumUnitCase{"Decibel", kYDecibel, 0.0, kYDecibelRatio},
                      SpectrumUnitCase{"OtherUnit", kYRaw, 0.0, kYDecibelRatio}),
    CaseName());

struct RemoveCase {
    const char *name;
    int32_t spectrumUnit;
    int32_t correctionUnit;
    double c;  // every point of the correction
    int32_t newUnit;
    double newC;
    double s;  // every point of the spectrum
    double newS;
};

class IfRemove : public IfTestP<RemoveCase> {};

TEST_P(IfRemove, ConvertsToTheSpectrumsUnitThenRemoves) {
    const RemoveCase &p = GetParam();
    DspVector k(3, false), s(3, false);
    k.fill(p.c);
    // The offset 4 and scale 3 are there to be discarded. The conversion works on the stored
    // numbers, so 3 dB becomes 10^0.3 without regard to them, and the axis comes out as 0 and 1
    // even in the rows where the unit needs no conversion.
    k.setAxisY(p.correctionUnit, 4.0, 3.0);
    s.fill(p.s);
    s.setAxisY(p.spectrumUnit, 0.0, 1.0);
    IFCompensator::removeCorrection(k, s);
    EXPECT_EQ(k.meta().yUnit, p.newUnit);
    EXPECT_EQ(k.meta().yOffset, 0.0);
    EXPECT_EQ(k.meta().yScale, 1.0);
    for (int i = 0; i < 3; ++i) {
        // The tolerance is relative to the expected value, so a row expecting 0 demands exactly 0.
        EXPECT_NEAR(k.data()[i], p.newC, 1e-12 * std::fabs(p.newC));
        EXPECT_NEAR(s.data()[i], p.newS, 1e-12 * std::fabs(p.newS));
    }
    EXPECT_EQ(s.meta().yUnit, p.spectrumUnit);
}

// The ratio of 3 dB in power and equally of 6 dB in amplitude, since 10^(3/10) = 10^(6/20); both
// rows below divide by it.
const double kDb3 = std::pow(10.0, 0.3);

// Power and amplitude convert by square and square root: amplitude 2 becomes power 4, and 8 / 4 =
// 2. Ratios of zero or below have no logarithm and come out as -1000 dB for power and -2000 dB for
// amplitude, so subtracting them raises -10 to 990 and 1990.
INSTANTIATE_TEST_SUITE_P(
    Units, IfRemove,
    ::testing::Values(
        RemoveCase{"PowerFromDb", kYLinearPower, kYDecibelRatio, 3.0, kYPowerRatio, kDb3, 8.0, 8.0 / kDb3},
        RemoveCase{"PowerFromAmplitude", kYLinearPower, kYAmplitudeRatio, 2.0, kYPowerRatio, 4.0, 8.0, 2.0},
        RemoveCase{"PowerAsItIs", kYLinearPower, kYPowerRatio, 4.0, kYPowerRatio, 4.0, 8.0, 2.0},
        // dspb_div's infinite result for a division by zero.
        RemoveCase{"PowerByZero", kYLinearPower, kYPowerRatio, 0.0, kYPowerRatio, 0.0, 8.0, 1e100},
        RemoveCase{"AmplitudeFromDb", kYLinear, kYDecibelRatio, 6.0, kYAmplitudeRatio, kDb3, 8.0, 8.0 / kDb3},
        RemoveCase{"AmplitudeFromPower", kYLinear, kYPowerRatio, 9.0, kYAmplitudeRatio, 3.0, 6.0, 2.0},
        RemoveCase{"AmplitudeAsItIs", kYLinear, kYAmplitudeRatio, 3.0, kYAmplitudeRatio, 3.0, 6.0, 2.0},
        RemoveCase{"DbFromPower", kYDecibel, kYPowerRatio, 100.0, kYDecibelRatio, 20.0, -10.0, -30.0},
        RemoveCase{"DbFromAmplitude", kYDecibel, kYAmplitudeRatio, 10.0, kYDecibelRatio, 20.0, -10.0, -30.0},
        RemoveCase{"DbFromZeroPower", kYDecibel, kYPowerRatio, 0.0, kYDecibelRatio, -1000.0, -10.0, 990.0},
        RemoveCase{"DbFromNegativeAmplitude", kYDecibel, kYAmplitudeRatio, -5.0, kYDecibelRatio, -2000.0, -10.0,
                   1990.0},
        RemoveCase{"DbAsItIs", kYDecibel, kYDecibelRatio, 5.0, kYDecibelRatio, 5.0, -10.0, -15.0},
        RemoveCase{"OtherUnitAsDb", kYRaw, kYPowerRatio, 100.0, kYDecibelRatio, 20.0, -10.0, -30.0}),
    CaseName());

// ---------------------------------------------------------------------------
// Mirror and offset

struct SlopeCase {
    const char *name;
    double dx;
    int n;
    double gridScale;
    bool inverted;
    double offset;
};

class IfSlope : public IfTestP<SlopeCase> {};

// The DIF follows the spectrum's own x axis; the band response is read at
// the nearest point of its grid to each bin's IF offset, (i - N/2) dx
// mirrored when inverted, plus the block's offset.
TEST_P(IfSlope, BandResponseFollowsMirrorAndOffset) {
    const SlopeCase &c = GetParam();
    Rig r(2);
    plantSlopedDif(r.comp, 1);
    plantSlopedAif(r.comp, 1, 1, 1);
    r.spectrum(c.n, c.dx);
    ASSERT_TRUE(r.run(1, c.inverted, c.offset));
    const double l = c.gridScale * c.dx;
    const double sign = c.inverted ? -1.0 : 1.0;
    const std::vector<double> y = r.out();
    for (int i = 0; i < c.n; ++i) {
        const double ifOffset = (i - r.h) * sign * c.dx + c.offset;
        // Rounds to the nearest grid point. With 100 Hz bins, a 5 kHz step and offset 1234, bin
        // 128 lies at 1234 Hz and reads the point at 0 Hz, while bin 141 lies at 2534 Hz and reads
        // the one at 5 kHz. No case puts a bin exactly between two points, so the rule for ties is
        // left open.
        const double nearest = l * std::floor(ifOffset / l + 0.5);
        // The DIF term takes the bin's own x, with neither mirror nor offset; only the band term
        // is turned and shifted.
        const double expected = difSlope(r.x0 + i * c.dx) + bandSlope(nearest);
        EXPECT_NEAR(r.input[i] - y[i], expected, kTol) << "bin " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, IfSlope,
                         ::testing::Values(SlopeCase{"Plain", 5000.0, 16, 1.0, false, 0.0},
                                           SlopeCase{"Mirrored", 5000.0, 16, 1.0, true, 0.0},
                                           SlopeCase{"Offset", 5000.0, 16, 1.0, false, 20000.0},
                                           SlopeCase{"MirroredOffset", 5000.0, 16, 1.0, true, 20000.0},
                                           SlopeCase{"MirroredOddBelow", 5000.0, 17, 1.0, true, -15000.0},
                                           SlopeCase{"FineBinsNearest", 100.0, 256, 50.0, false, 1234.0},
                                           SlopeCase{"FineBinsMirroredOdd", 100.0, 255, 50.0, true, -3210.0},
                                           SlopeCase{"CoarseBinsHalfStep", 12000.0, 9, 0.5, false, 2000.0},
                                           SlopeCase{"CoarseBinsMirrored", 20000.0, 9, 0.25, true, 1000.0}),
                         CaseName());

// Mirroring reverses the band part across the block: bin i inverted reads
// what bin N - i reads upright.
TEST_F(IfTest, InversionReadsTheBandCorrectionBackwards) {
    Rig r(2);
    plantFlatDif(r.comp, 1, 0.0);
    plantSlopedAif(r.comp, 1, 1, 1);
    r.spectrum(16, 5000.0);
    ASSERT_TRUE(r.run(1, false, 0.0));
    const std::vector<double> upright = r.out();
    r.restore();
    ASSERT_TRUE(r.run(1, true, 0.0));
    const std::vector<double> mirrored = r.out();
    // Starts at 1 because bin 0 would pair with bin 16, which does not exist. Bin 0 is checked
    // separately: it lies at -40 kHz and, inverted, reads the correction at +40 kHz.
    for (int i = 1; i < 16; ++i)
        EXPECT_NEAR(r.input[i] - mirrored[i], r.input[16 - i] - upright[16 - i], kTol) << "bin " << i;
    EXPECT_NEAR(r.input[0] - mirrored[0], bandSlope(40000.0), kTol);
    EXPECT_NEAR(r.input[0] - upright[0], bandSlope(-40000.0), kTol);
}

// ---------------------------------------------------------------------------
// Coverage

struct CoverCase {
    const char *name;
    bool inverted;
    double offset;
    bool covered;
};

class IfCover : public IfTestP<CoverCase> {};

// 16 bins of 5 kHz against a band correction of 41 points over -100..+100
// kHz: a block reaching past an end by more than half a grid step is left
// as it is, and that is a success.
TEST_P(IfCover, UncoveredBlockIsLeftAloneWithSuccess) {
    const CoverCase &c = GetParam();
    Rig r(2);
    plantFlatDif(r.comp, 1, 1.0);
    const std::vector<double> band(201, 2.0);
    r.comp.plantAif(1, 1, 1, band.data(), 201, 1000.0);
    r.spectrum(16, 5000.0);
    r.chunk.lockCount = 1;
    r.chunk.locks[0].found = true;
    r.chunk.locks[0].peakBin = 4;
    r.chunk.locks[0].firstBin = 2;
    r.chunk.locks[0].lastBin = 6;
    r.chunk.locks[0].appliedCorrection = -77.0;
    // True in either case: a block out of reach is not a failure. The lock's -77 then shows
    // whether the block was touched, since a covered one replaces it with 1 + 2 = 3.
    EXPECT_TRUE(r.run(1, c.inverted, c.offset));
    ASSERT_EQ(r.comp.bandCorrection(1)->points(), 41);
    const std::vector<double> y = r.out();
    if (c.covered) {
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(r.input[i] - y[i], 3.0, 1e-12) << "bin " << i;
        EXPECT_NEAR(r.chunk.locks[0].appliedCorrection, 3.0, 1e-12);
    } else {
        EXPECT_EQ(y, r.input);
        EXPECT_EQ(r.chunk.locks[0].appliedCorrection, -77.0);
    }
}

// The bins run from -40 to +35 kHz and the limit is 100 + 2.5 kHz each way. That leaves 102.5 - 35
// = 67.5 kHz of offset upwards and 62.5 kHz downwards; mirroring swaps the two. Offsets that are
// NaN or infinite count as out of reach, so an index must not be computed from them first.
INSTANTIATE_TEST_SUITE_P(
    Offsets, IfCover,
    ::testing::Values(
        CoverCase{"Centred", false, 0.0, true}, CoverCase{"TopJustIn", false, 67499.0, true},
        CoverCase{"TopJustOut", false, 67501.0, false}, CoverCase{"BottomJustIn", false, -62499.0, true},
        CoverCase{"BottomJustOut", false, -62501.0, false}, CoverCase{"MirroredTopJustIn", true, 62499.0, true},
        CoverCase{"MirroredTopJustOut", true, 62501.0, false}, CoverCase{"MirroredBottomJustIn", true, -67499.0, true},
        CoverCase{"MirroredBottomJustOut", true, -67501.0, false}, CoverCase{"FarAway", false, 1e300, false},
        CoverCase{"NaNOffset", false, kNaN, false}, CoverCase{"InfiniteOffset", false, kInf, false},
        CoverCase{"MinusInfiniteMirrored", true, -kInf, false}),
    CaseName());

// A band response narrower than one grid step resamples to a single point
// at 0 Hz: it covers a block of bins within half a step of 0 and no more.
TEST_F(IfTest, SinglePointBandCorrectionCoversOnlyNearZero) {
    Rig r(2);
    plantFlatDif(r.comp, 1, 0.0);
    const double band[5] = {2.0, 2.0, 2.0, 2.0, 2.0};
    // Five values 1 kHz apart reach only 2 kHz each way, less than the 5 kHz step, so the grid
    // keeps its centre point alone.
    r.comp.plantAif(1, 1, 1, band, 5, 1000.0);
    r.spectrum(2, 1000.0);  // bins at -1 kHz and 0 Hz
    EXPECT_TRUE(r.run(1));
    ASSERT_EQ(r.comp.bandCorrection(1)->points(), 1);
    EXPECT_NEAR(r.input[0] - r.out()[0], 2.0, 1e-12);
    // Half a step is 2.5 kHz. The bins at -4 and -3 kHz lie beyond it, so the whole block is left
    // alone, including the bins near 0 Hz that could have been served.
    r.spectrum(8, 1000.0);  // bins from -4 kHz
    EXPECT_TRUE(r.run(1));
    EXPECT_EQ(r.out(), r.input);
}

// ---------------------------------------------------------------------------
// Lock flattening

void setLock(SiglockRecord &rec, int32_t peakBin, double offset, int32_t first, int32_t last) {
    // The lobe runs from first to last inclusive. Both correction fields start at -77, a value no
    // test here expects as a result, so a record that was skipped can be told from one that was
    // filled in.
    rec = SiglockRecord();
    rec.found = true;
    rec.peakBin = peakBin;
    rec.peakOffset = offset;
    rec.firstBin = first;
    rec.lastBin = last;
    rec.peakCorrection = -77.0;
    rec.appliedCorrection = -77.0;
}

// 64 bins of 5 kHz with the sloped responses: the net correction is linear
// in the bin position, so at a lock's true peak it is slopedNetAt(position).
struct LockRig : Rig {
    explicit LockRig(int32_t unit = kYDecibel) : Rig(2) {
        plantSlopedDif(comp, 1);
        plantSlopedAif(comp, 1, 1, 1);
        // With 5 kHz bins the band step equals the bin spacing, so each bin falls on a grid point
        // and no rounding to the nearest one disturbs the straight line. The bins span -160 to
        // +155 kHz, inside the planted 200 kHz.
        spectrum(64, 5000.0, unit);
    }
    // Bins outside the lobes lose the correction bin by bin; bins within a
    // listed lobe lose the one value at its lock's position.
    void expectDb(const std::vector<const SiglockRecord *> &flattened) {
        std::vector<double> removed(64);
        // Starts from the correction of each bin alone and then overwrites the lobes, so a lobe
        // that wrongly spread past its last bin would show in its neighbours.
        for (int i = 0; i < 64; ++i) removed[i] = slopedNetAt(i);
        for (const SiglockRecord *rec : flattened) {
            const double v = slopedNetAt(rec->position());
            EXPECT_NEAR(rec->peakCorrection, v, kTol);
            EXPECT_NEAR(rec->appliedCorrection, v, kTol);
            // Clips the lobe to the block, as the code under test has to, before indexing the 64
            // entries.
            for (int j = std::max(rec->firstBin, 0); j <= std::min(rec->lastBin, 63); ++j) removed[j] = v;
        }
        const std::vector<double> y = out();
        for (int i = 0; i < 64; ++i) EXPECT_NEAR(input[i] - y[i], removed[i], kTol) << "bin " << i;
    }
};

TEST_F(IfTest, LockLobesTakeTheCorrectionAtTheirTruePeak) {
    LockRig r;
    setLock(r.chunk.locks[0], 10, 0.3, 7, 13);
    setLock(r.chunk.locks[1], 40, -0.4, 36, 45);
    setLock(r.chunk.locks[2], 55, 0.2, 52, 58);  // beyond the lock count
    r.chunk.lockCount = 2;
    ASSERT_TRUE(r.run(1));
    r.expectDb({&r.chunk.locks[0], &r.chunk.locks[1]});
    EXPECT_EQ(r.chunk.locks[2].appliedCorrection, -77.0);
    EXPECT_EQ(r.chunk.locks[2].peakCorrection, -77.0);
}

TEST_F(IfTest, LockFlatteningStopsAtTheFirstRecordNotFound) {
    LockRig r;
    setLock(r.chunk.locks[0], 10, 0.3, 7, 13);
    setLock(r.chunk.locks[1], 40, -0.4, 36, 45);
    setLock(r.chunk.locks[2], 55, 0.2, 52, 58);
    // Record 2 is found and within the count, yet stays at -77: found records must lie together at
    // the front, because the first one not found ends the pass.
    r.chunk.locks[1].found = false;
    r.chunk.lockCount = 3;
    ASSERT_TRUE(r.run(1));
    r.expectDb({&r.chunk.locks[0]});
    EXPECT_EQ(r.chunk.locks[1].appliedCorrection, -77.0);
    EXPECT_EQ(r.chunk.locks[2].appliedCorrection, -77.0);
}

TEST_F(IfTest, AtMostFiftyLocksAreFlattened) {
    LockRig r;
    std::vector<const SiglockRecord *> flattened;
    for (int j = 0; j < SiglockFactory::kRecordCount; ++j) {
        // The net correction rises by 7.5 dB per bin, 2.5 from the DIF and 5 from the band. An
        // offset of half a bin therefore moves a one-bin lobe by 3.75 dB, enough to tell a
        // flattened bin from an ordinary one.
        setLock(r.chunk.locks[j], j, 0.5, j, j);
        if (j < SiglockFactory::kMaxLocks) flattened.push_back(&r.chunk.locks[j]);
    }
    // Far more than the chunk has records, so the count has to be limited before it is used as a
    // loop bound, or the pass would read beyond the array.
    r.chunk.lockCount = 1000;
    ASSERT_TRUE(r.run(1));
    r.expectDb(flattened);
    EXPECT_EQ(r.chunk.locks[SiglockFactory::kMaxLocks].appliedCorrection, -77.0);
}

TEST_F(IfTest, LobesReachingPastTheBlockAreClipped) {
    LockRig r;
    setLock(r.chunk.locks[0], 0, -0.25, -5, 2);   // no bin below 0 to interpolate towards
    setLock(r.chunk.locks[1], 63, 0.4, 60, 100);  // nor one above 63
    r.chunk.lockCount = 2;
    ASSERT_TRUE(r.run(1));
    const std::vector<double> y = r.out();
    for (int i = 0; i < 64; ++i) {
        // With no neighbour outside the block to interpolate towards, the lobe takes the value of
        // the edge bin itself: -80 - 159.3 = -239.3 dB at bin 0 and 77.5 + 155.7 = 233.2 dB at bin
        // 63.
        const double removed = i <= 2 ? r.slopedNetAt(0) : i >= 60 ? r.slopedNetAt(63) : r.slopedNetAt(i);
        EXPECT_NEAR(r.input[i] - y[i], removed, kTol) << "bin " << i;
    }
    EXPECT_NEAR(r.chunk.locks[0].appliedCorrection, r.slopedNetAt(0), kTol);
    EXPECT_NEAR(r.chunk.locks[1].appliedCorrection, r.slopedNetAt(63), kTol);
}

// In a linear-power spectrum a lobe is divided by one ratio, the correction
// ratio interpolated at the lock's peak, so its shape stays as it was.
TEST_F(IfTest, LinearLobeIsDividedByOneRatio) {
    LockRig r(kYLinearPower);
    setLock(r.chunk.locks[0], 10, 0.3, 7, 13);
    r.chunk.lockCount = 1;
    ASSERT_TRUE(r.run(1));
    auto ratio = [&r](double pos) { return std::pow(10.0, r.slopedNetAt(pos) / 10.0); };
    // Interpolates between ratios, not decibels, because the correction has been converted to the
    // spectrum's unit by then. From bin 10 to 11 the ratio grows by 10^0.75 = 5.623, so at 0.3 the
    // factor is 1 + 4.623 * 0.3 = 2.387, or 3.78 dB, where decibel interpolation would give 2.25
    // dB.
    const double v = ratio(10) + (ratio(11) - ratio(10)) * 0.3;
    const std::vector<double> y = r.out();
    for (int i = 0; i < 64; ++i) {
        const double divisor = i >= 7 && i <= 13 ? v : ratio(i);
        EXPECT_NEAR(y[i] * divisor / r.input[i], 1.0, 1e-9) << "bin " << i;
    }
    EXPECT_NEAR(r.chunk.locks[0].appliedCorrection / v, 1.0, 1e-12);
}

// ---------------------------------------------------------------------------
// Hostile inputs

struct PlantCase {
    const char *name;
    int32_t id;
    int32_t count;
    bool values;
    double spacing;
};

class IfBadPlanting : public IfTestP<PlantCase> {};

TEST_P(IfBadPlanting, IsIgnoredEverywhere) {
    const PlantCase &c = GetParam();
    Rig r(4);
    plantFlatDif(r.comp, 1, 3.0);
    plantFlatAif(r.comp, 1, 1, 1, 2.0);
    ASSERT_EQ(slotMap(r.comp), ".pe.");
    // Holds more values than the count of 5 in most rows, so those rows are refused for their one
    // bad argument and not for a short buffer.
    const std::vector<double> v(8, 50.0);
    const double *values = c.values ? v.data() : nullptr;
    r.comp.plantDif(c.id, values, c.count, c.spacing);
    r.comp.plantAif(c.id, 1, 1, values, c.count, c.spacing);
    // Aimed at the stopper in slot 2. The unchanged map shows that arguments are checked before
    // any slot is claimed or cleared; the other order would lose the stopper to a planting that
    // then fails.
    r.comp.plantAif(c.id, 2, 3, values, c.count, c.spacing);
    EXPECT_EQ(slotMap(r.comp), ".pe.");
    EXPECT_EQ(r.comp.difResponse().plantedId, 1);
    EXPECT_EQ(r.comp.bandResponse(1)->plantedId, 1);
    EXPECT_EQ(valuesOf(r.comp.difResponse()), std::vector<double>(3, 3.0));
    EXPECT_EQ(valuesOf(*r.comp.bandResponse(1)), std::vector<double>(3, 2.0));
    r.spectrum(16, 1000.0);
    ASSERT_TRUE(r.run(1));
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(r.input[i] - r.out()[i], 5.0, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Plantings, IfBadPlanting,
    ::testing::Values(PlantCase{"CountZero", 2, 0, true, 1000.0}, PlantCase{"CountNegative", 2, -4, true, 1000.0},
                      PlantCase{"CountSmallest", 2, kIntMin, true, 1000.0}, PlantCase{"IdZero", 0, 5, true, 1000.0},
                      PlantCase{"IdNegative", -3, 5, true, 1000.0}, PlantCase{"NullValues", 2, 5, false, 1000.0},
                      PlantCase{"ZeroSpacing", 2, 5, true, 0.0}, PlantCase{"NegativeSpacing", 2, 5, true, -1000.0},
                      PlantCase{"NaNSpacing", 2, 5, true, kNaN}, PlantCase{"InfiniteSpacing", 2, 5, true, kInf},
                      PlantCase{"MinusInfiniteSpacing", 2, 5, true, -kInf},
                      // -2 x 1e308 Hz: the axis start overflows.
                      PlantCase{"AxisOverflow", 2, 5, true, 1e308}),
    CaseName());

struct GridRefusal {
    const char *name;
    double dx;
    double x0;
    int32_t band;
    bool dif;
    bool aif;
};

class IfRefusal : public IfTestP<GridRefusal> {};

TEST_P(IfRefusal, NothingUsableLeavesTheBlockAndItsLocks) {
    const GridRefusal &c = GetParam();
    Rig r(4);
    if (c.dif) plantFlatDif(r.comp, 1, 3.0);
    if (c.aif) plantFlatAif(r.comp, 1, 1, 3, 2.0);
    r.input = textureDb(16);
    // Sets the axis by hand, since Rig::spectrum derives the start from the spacing and could not
    // pair a bad spacing with a finite start.
    setSpectrum(r.chunk.binVec, r.input, c.x0, c.dx, kYDecibel);
    setLock(r.chunk.locks[0], 8, 0.2, 6, 10);
    r.chunk.lockCount = 1;
    // False here, unlike a block that is merely out of the band response's reach, which succeeds.
    // A caller can tell the two apart only by this result, as both leave the values and the locks
    // alone.
    EXPECT_FALSE(r.run(c.band));
    EXPECT_EQ(r.out(), r.input);
    EXPECT_EQ(r.chunk.locks[0].appliedCorrection, -77.0);
}

INSTANTIATE_TEST_SUITE_P(Grids, IfRefusal,
                         ::testing::Values(GridRefusal{"ZeroSpacing", 0.0, -8000.0, 1, true, true},
                                           GridRefusal{"NegativeSpacing", -1000.0, 8000.0, 1, true, true},
                                           GridRefusal{"NaNSpacing", kNaN, -8000.0, 1, true, true},
                                           GridRefusal{"InfiniteSpacing", kInf, -8000.0, 1, true, true},
                                           GridRefusal{"NaNStart", 1000.0, kNaN, 1, true, true},
                                           GridRefusal{"InfiniteStart", 1000.0, -kInf, 1, true, true},
                                           GridRefusal{"BandZero", 1000.0, -8000.0, 0, true, true},
                                           GridRefusal{"BandNegative", 1000.0, -8000.0, -3, true, true},
                                           GridRefusal{"BandSmallest", 1000.0, -8000.0, kIntMin, true, true},
                                           GridRefusal{"NoDif", 1000.0, -8000.0, 1, false, true},
                                           GridRefusal{"NoBandResponse", 1000.0, -8000.0, 1, true, false}),
                         CaseName());

// A count whose storage cannot be had leaves the response empty and its id
// as it was; compensation refuses until a planting succeeds.
TEST_F(IfTest, HugeCountLeavesTheResponseEmptyAndRefusesUntilReplanted) {
    Rig r(2);
    plantFlatDif(r.comp, 1, 3.0);
    plantFlatAif(r.comp, 1, 1, 1, 2.0);
    r.spectrum(16, 1000.0);
    ASSERT_TRUE(r.run(1));
    const std::vector<double> small(4, 9.0);

    plat::layer_simulate_available(1u << 20);
    // The buffer has four values, so the storage must be obtained before anything is copied;
    // reading by the count would run far past its end.
    r.comp.plantDif(2, small.data(), kIntMax, 1000.0);  // never read: no storage
    plat::layer_reset();
    EXPECT_EQ(r.comp.difResponse().points(), 0);
    EXPECT_EQ(r.comp.difResponse().plantedId, 1);
    r.restore();
    EXPECT_FALSE(r.run(1));
    EXPECT_EQ(r.out(), r.input);
    // The failed planting left id 1 in place, so id 2 still counts as new and is accepted. The
    // drop is then 4 + 2 = 6 dB.
    plantFlatDif(r.comp, 2, 4.0);
    EXPECT_TRUE(r.run(1));
    EXPECT_NEAR(r.input[3] - r.out()[3], 6.0, 1e-12);

    plat::layer_simulate_available(1u << 20);
    // An even count needs one point more, and the largest int minus 1 is the greatest even count
    // for which that sum still fits.
    r.comp.plantAif(2, 1, 1, small.data(), kIntMax - 1, 1000.0);
    plat::layer_reset();
    EXPECT_EQ(r.comp.bandResponse(1)->points(), 0);
    EXPECT_EQ(r.comp.bandResponse(1)->plantedId, 1);
    r.restore();
    EXPECT_FALSE(r.run(1));
    EXPECT_EQ(r.out(), r.input);
    plantFlatAif(r.comp, 2, 1, 1, 1.0);
    EXPECT_TRUE(r.run(1));
    EXPECT_NEAR(r.input[3] - r.out()[3], 5.0, 1e-12);
}

// The band correction of a response spread over an absurd span is capped
// (about 4 million points) instead of asking for unbounded storage.
TEST_F(IfTest, HugeBandSpanIsCapped) {
    Rig r(2);
    plantFlatDif(r.comp, 1, 3.0);
    const double band[3] = {1.0, 2.0, 3.0};
    r.comp.plantAif(1, 1, 1, band, 3, 1e300);
    r.spectrum(16, 1000.0);
    ASSERT_TRUE(r.run(1));
    // The cap leaves 2^21 steps on each side of 0 Hz. At 5 kHz per step that is over 10 GHz, so a
    // block within 8 kHz of the centre is still covered.
    EXPECT_EQ(r.comp.bandCorrection(1)->points(), (1 << 22) + 1);
    // The planted points lie 1e300 Hz apart, so near 0 Hz the band response is its middle value: 3
    // + 2 = 5 dB.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(r.input[i] - r.out()[i], 5.0, 1e-12) << "bin " << i;
}

// Storage failing in the middle of a block: the block is left as it is,
// the failure reported, and the next block builds what is missing.
struct FailureCase {
    const char *name;
    long long successes;  // allocations that succeed before the failures
};

class IfStorageFailure : public IfTestP<FailureCase> {};

TEST_P(IfStorageFailure, BlockIsLeftAndTheNextOneRetries) {
    const FailureCase &c = GetParam();
    Rig r(2);
    plantFlatDif(r.comp, 1, 3.0);
    plantFlatAif(r.comp, 1, 1, 1, 2.0);
    r.spectrum(16, 1000.0);
    setLock(r.chunk.locks[0], 8, 0.2, 6, 10);
    r.chunk.lockCount = 1;
    // A block builds the DIF correction, the band correction, then the net
    // correction: fail the one after `successes`.
    plat::layer_fail_after(c.successes);
    EXPECT_FALSE(r.run(1));
    plat::layer_reset();
    EXPECT_EQ(r.out(), r.input);
    EXPECT_EQ(r.chunk.locks[0].appliedCorrection, -77.0);
    // Needs no restore, since the failed run left the spectrum untouched. Success here also shows
    // that a correction which did not get its storage is not taken for a finished one.
    EXPECT_TRUE(r.run(1));
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(r.input[i] - r.out()[i], 5.0, 1e-12) << "bin " << i;
}

// The numbers rest on one allocation per correction in the order DIF, band, net. A further
// allocation ahead of any of them would move the failure to another stage than the case name says.
INSTANTIATE_TEST_SUITE_P(Allocations, IfStorageFailure,
                         ::testing::Values(FailureCase{"DifCorrection", 0}, FailureCase{"BandCorrection", 1},
                                           FailureCase{"NetCorrection", 2}),
                         CaseName());

}  // namespace
