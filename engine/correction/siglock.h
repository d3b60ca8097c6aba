// Signal lock: finds continuous-wave tones in a bin spectrum and measures
// each one more finely than the bin grid allows.
//
// A candidate bin is accepted as the peak of a tone only when its neighbours
// at the near, mid and far distances fall inside the power ratios that the
// analysis window's own spectral shape allows for a single tone whose true
// peak lies within 0.55 bin of the candidate.  For an accepted tone the
// factory then estimates the fractional-bin position of the true peak (by
// inverting the window shape with the ratio of the two mid neighbours), the
// true peak level (by undoing the window's scalloping loss there) and the
// extent of the tone's lobe in bins.
//
// The maths works over plain arrays: a spectrum view (values, count, dB or
// linear power) and a shape view (the window's one-sided power response,
// point 0 = centre = 1.0, point i at offset i * xStep shape units).  The
// DspVector overloads read a real vector through its view (points counted
// from the view start, the view left in place for the next search): a
// spectrum with yUnit 1 is in dB, any other unit is linear power; the
// shape's x step is its xStep.
#ifndef CORVANE_CORRECTION_SIGLOCK_H
#define CORVANE_CORRECTION_SIGLOCK_H

#include <cstdint>

#include "engine/vector/dsp_vector.h"
#include "engine/vector/named_object.h"

namespace corvane {

// A real spectrum: count values, either in dB (log power) or linear power.
struct SpectrumView {
    const double *values = nullptr;
    int32_t count = 0;
    bool db = false;
};

// The window's one-sided power response against frequency offset (257
// points as measured for the plan), xStep shape units between points.
struct ShapeView {
    const double *values = nullptr;
    int32_t count = 0;
    double xStep = 0.0;
};

// Acceptance band for the neighbour at one distance from a candidate peak.
struct LobeTest {
    int32_t distance = 0;    // bins from the candidate
    double ratioLow = 0.0;   // lowest neighbour/peak power ratio allowed
    double ratioHigh = 0.0;  // highest ratio allowed
    double dbLow = 0.0;      // 10 log10(ratioLow)
    double dbHigh = 0.0;     // 10 log10(ratioHigh)

    // Tests neighbour v against candidate y: v - y within [dbLow, dbHigh] in
    // dB, v / y within [ratioLow, ratioHigh] in linear power.  NaN fails.
    // On success *ratio (when given) receives the measured linear ratio.
    bool passes(double v, double y, bool db, double *ratio = nullptr) const;
};

// Result of one lock search.
class SiglockRecord {
  public:
    SiglockRecord() = default;
    virtual ~SiglockRecord() = default;
    SiglockRecord(const SiglockRecord &) = default;
    SiglockRecord &operator=(const SiglockRecord &) = default;

    int32_t peakBin = 0;      // bin of the accepted candidate
    double peakOffset = 0.0;  // true peak relative to peakBin, bins (< 0: lower bins)
    int32_t firstBin = 0;     // lobe extent, inclusive
    int32_t lastBin = 0;
    double peakLevel = 0.0;          // bin value corrected for scalloping, spectrum's unit
    double peakCorrection = 0.0;     // correction at the true peak (correctionAtPeak)
    bool found = false;              // the record holds a lock
    double appliedCorrection = 0.0;  // correction applied to the whole lobe

    // peakBin + peakOffset: the lock's position in bins.
    double position() const { return peakBin + peakOffset; }
};

class SiglockFactory {
  public:
    // Lock records a conversion chunk holds: up to kMaxLocks locks plus the
    // one being searched.
    static constexpr int32_t kMaxLocks = 50;
    static constexpr int32_t kRecordCount = kMaxLocks + 1;

    SiglockFactory();

    // Derives the acceptance thresholds from the window shape.  binsPerUnit =
    // FFT bins per shape unit (FFT size / window length).  Skipped when the
    // same shape object (the same vector, or for a plain array the same
    // values pointer) arrives with the same fingerprint and binsPerUnit.  The
    // shape is not owned and must outlive the factory's use of it: findLock
    // reads it again (a vector through its handle, so its current storage).
    // A shape that cannot give thresholds leaves the factory unconfigured.
    void configureShape(const DspVector *shape, double binsPerUnit);
    void configureShape(const ShapeView &shape, double binsPerUnit);

    // Searches bins from..to (inclusive) for the first lock and fills rec.
    // Returns rec.found.  allowEdges lets a far neighbour outside the
    // spectrum skip its test instead of failing the candidate.
    bool findLock(SiglockRecord &rec, int32_t from, int32_t to, const DspVector &spectrum, bool allowEdges);
    bool findLock(SiglockRecord &rec, int32_t from, int32_t to, const SpectrumView &spectrum, bool allowEdges);

    // The correction curve's value at the lock's true peak (linear
    // interpolation towards the neighbour on the peak's side); stored in
    // rec.peakCorrection and returned.
    double correctionAtPeak(SiglockRecord &rec, const DspVector &correction) const;
    double correctionAtPeak(SiglockRecord &rec, const double *correction, int32_t count) const;

    void setAppliedCorrection(SiglockRecord &rec, double value) const { rec.appliedCorrection = value; }
    double correctedPeakLevel(const SiglockRecord &rec) const { return rec.peakLevel - rec.appliedCorrection; }
    void clearLock(SiglockRecord &rec) const { rec.found = false; }

    NamedObject identity{"SiglockFactory"};

    bool configured() const { return configured_; }
    // The vector last configured (null for a plain array or none).
    const DspVector *shapeVector() const { return shapeVector_; }
    // The shape as findLock reads it now.
    ShapeView shape() const;
    double shapeFingerprint() const { return shapeFingerprint_; }
    double binsPerUnit() const { return binsPerUnit_; }
    int32_t lobeBins() const { return lobeBins_; }
    double samplesPerBin() const { return samplesPerBin_; }
    const LobeTest &nearTest() const { return nearTest_; }
    const LobeTest &midTest() const { return midTest_; }
    const LobeTest &farTest() const { return farTest_; }
    bool dbMode() const { return dbMode_; }

  private:
    void configure(const void *identity, const DspVector *vector, const ShapeView &shape, double binsPerUnit);
    LobeTest buildTest(const ShapeView &shape, int32_t distance) const;
    bool candidatePasses(const SpectrumView &s, int64_t k, bool allowEdges, double *rhoLeft, double *rhoRight) const;
    double walkPeak(const ShapeView &shape, double q, int32_t *steps, double *frac) const;

    bool configured_ = false;
    const void *shapeIdentity_ = nullptr;  // the vector, or a plain array's values
    const DspVector *shapeVector_ = nullptr;
    ShapeView shape_;  // a plain-array shape (shapeVector_ null)
    double shapeFingerprint_ = -987.654;
    double binsPerUnit_ = 0.0;
    int32_t lobeBins_ = 0;
    double samplesPerBin_ = 0.0;
    LobeTest nearTest_;
    LobeTest midTest_;
    LobeTest farTest_;
    bool dbMode_ = false;
};

// The lock search over one conversion chunk of count bins whose step is
// stepWidthBins wide (step width / bin spacing): searches the band around
// the centre bin, each next search starting after the previous lock's lobe.
// A lock whose position lies below the band is skipped and the search goes
// on; a lock above the band ends it.  Fills records[0 .. n-1] with the n
// locks found (n <= min(kMaxLocks, recordCount)) and returns n.
int32_t searchStepLocks(SiglockFactory &factory, SiglockRecord *records, int32_t recordCount,
                        const SpectrumView &spectrum, double stepWidthBins);
int32_t searchStepLocks(SiglockFactory &factory, SiglockRecord *records, int32_t recordCount, const DspVector &spectrum,
                        double stepWidthBins);

// A real vector's view as the signal lock reads it; a complex view (or a
// view of real or imaginary parts) reads as empty.
SpectrumView spectrumOf(const DspVector &v);
ShapeView shapeOf(const DspVector &v);

}  // namespace corvane

#endif
