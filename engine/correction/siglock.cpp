#include "engine/correction/siglock.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// The fingerprint reads shape points 5, 14 and 23.
constexpr int32_t kFingerprintPoints = 24;
// Far distances beyond this many bins mean a binsPerUnit no plan produces;
// the bound keeps every neighbour index well inside 64-bit arithmetic and
// the lobe distance inside 32 bits.
constexpr double kMaxLobeBins = 1.0e8;

// A shape index for x, clamped to 0..last (NaN gives 0).
int32_t clampIndex(double x, int32_t last) {
    if (!(x > 0.0)) return 0;
    if (x >= last) return last;
    return static_cast<int32_t>(x);
}

void rangeMinMax(const double *v, int32_t lo, int32_t hi, double *mn, double *mx) {
    *mn = v[lo];
    *mx = v[lo];
    for (int32_t i = lo + 1; i <= hi; ++i) {
        if (v[i] < *mn) *mn = v[i];
        if (v[i] > *mx) *mx = v[i];
    }
}

double toDb(double ratio) { return 10.0 * std::log10(ratio); }

// Where q lies between the ratios of two walk steps, as a fraction of the
// step.  An infinite ratio (a zero shape value) gives no usable fraction: 0.
double stepFraction(double prev, double q, double r) {
    const double frac = std::fabs(prev - q) / std::fabs(prev - r);
    if (!(frac >= 0.0)) return 0.0;
    return std::min(frac, 1.0);
}

// A neighbour at index i outside the spectrum yields outsideResult.
bool neighbourPasses(const LobeTest &test, const SpectrumView &s, int64_t i, double y, bool outsideResult,
                     double *ratio = nullptr) {
    if (i < 0 || i >= s.count) return outsideResult;
    return test.passes(s.values[i], y, s.db, ratio);
}

// The window's power response at the true peak's distance from the
// candidate: the shape interpolated steps + frac samples from its centre,
// never past its last point.
double scallopingLoss(const ShapeView &shape, int32_t steps, double frac) {
    const double *S = shape.values;
    const int32_t a = std::min(steps, shape.count - 1);
    if (a + 1 > shape.count - 1) return S[a];
    return S[a] + (S[a + 1] - S[a]) * frac;
}

}  // namespace

SpectrumView spectrumOf(const DspVector &v) {
    const StridedView sv = v.peekView();
    if (sv.kind != kViewReal || !sv.p) return {};
    return {sv.p, sv.count, v.meta().yUnit == kYDecibel};
}

ShapeView shapeOf(const DspVector &v) {
    const StridedView sv = v.peekView();
    if (sv.kind != kViewReal || !sv.p) return {nullptr, 0, v.meta().xStep};
    return {sv.p, sv.count, v.meta().xStep};
}

bool LobeTest::passes(double v, double y, bool db, double *ratio) const {
    const double r = db ? v - y : v / y;
    const double low = db ? dbLow : ratioLow;
    const double high = db ? dbHigh : ratioHigh;
    if (!(r >= low && r <= high)) return false;  // NaN fails here
    if (ratio) *ratio = db ? std::pow(10.0, r / 10.0) : r;
    return true;
}

SiglockFactory::SiglockFactory() = default;

void SiglockFactory::configureShape(const DspVector *shape, double binsPerUnit) {
    configure(shape, shape, shape ? shapeOf(*shape) : ShapeView{}, binsPerUnit);
}

void SiglockFactory::configureShape(const ShapeView &shape, double binsPerUnit) {
    configure(shape.values, nullptr, shape, binsPerUnit);
}

ShapeView SiglockFactory::shape() const { return shapeVector_ ? shapeOf(*shapeVector_) : shape_; }

void SiglockFactory::configure(const void *identity, const DspVector *vector, const ShapeView &shape,
                               double binsPerUnit) {
    // A shape too short for its fingerprint, a step or binsPerUnit that is
    // not a positive finite number cannot give thresholds: the factory is
    // left unconfigured and finds nothing until a usable shape arrives.
    const bool usable = shape.values != nullptr && shape.count >= kFingerprintPoints && std::isfinite(shape.xStep) &&
                        shape.xStep > 0.0 && std::isfinite(binsPerUnit) && binsPerUnit > 0.0 &&
                        1.9 * binsPerUnit <= kMaxLobeBins && std::isfinite((1.0 / binsPerUnit) / shape.xStep);
    if (!usable) {
        configured_ = false;
        return;
    }
    configured_ = true;
    const double *v = shape.values;
    const double fingerprint = (v[14] + v[23]) + v[5];
    const bool same = identity == shapeIdentity_ && fingerprint == shapeFingerprint_ && binsPerUnit == binsPerUnit_;
    // The shape is taken again even when the thresholds are kept, so that
    // the walks read the shape's current storage and length.
    shapeVector_ = vector;
    shape_ = shape;
    if (same) return;

    shapeIdentity_ = identity;
    shapeFingerprint_ = fingerprint;
    binsPerUnit_ = binsPerUnit;
    lobeBins_ = std::max(2, static_cast<int32_t>(std::ceil(1.9 * binsPerUnit)));
    samplesPerBin_ = (1.0 / binsPerUnit) / shape.xStep;
    nearTest_ = buildTest(shape, 1);
    midTest_ = buildTest(shape, lobeBins_ / 2);
    farTest_ = buildTest(shape, lobeBins_);
}

LobeTest SiglockFactory::buildTest(const ShapeView &shape, int32_t distance) const {
    const double s = samplesPerBin_;
    const int32_t last = shape.count - 1;
    // The true peak may lie up to 0.55 bin from the candidate.
    const double h = 0.5 * 1.1 * s;
    double min1, max1, min2, max2;
    rangeMinMax(shape.values, 0, clampIndex(std::ceil(h), last), &min1, &max1);
    const int32_t lo = clampIndex(std::floor(distance * s - h), last);
    const int32_t hi = clampIndex(std::ceil(distance * s + h), last);
    rangeMinMax(shape.values, lo, hi, &min2, &max2);

    LobeTest t;
    t.distance = distance;
    t.ratioLow = (min2 / max1) * 0.9900990099009901;
    t.ratioHigh = (max2 / min1) * 1.01;
    t.dbLow = toDb(t.ratioLow);
    t.dbHigh = toDb(t.ratioHigh);
    return t;
}

bool SiglockFactory::candidatePasses(const SpectrumView &s, int64_t k, bool allowEdges, double *rhoLeft,
                                     double *rhoRight) const {
    const double y = s.values[k];
    const int64_t far = farTest_.distance;
    const int64_t mid = midTest_.distance;
    if (!neighbourPasses(farTest_, s, k - far, y, allowEdges)) return false;
    if (!neighbourPasses(midTest_, s, k - mid, y, false, rhoLeft)) return false;
    if (!neighbourPasses(farTest_, s, k + far, y, allowEdges)) return false;
    if (!neighbourPasses(midTest_, s, k + mid, y, false, rhoRight)) return false;
    if (nearTest_.distance == midTest_.distance) return true;
    return neighbourPasses(nearTest_, s, k - 1, y, false) && neighbourPasses(nearTest_, s, k + 1, y, false);
}

// Finds the true peak's offset from the candidate, in shape samples, from
// q = rhoLeft / rhoRight: the ratio of the shape at w + pos and w - pos (w =
// the mid distance in samples) is walked until it crosses q.  The walk stops
// at either end of the shape; the last step reached is then the answer.
double SiglockFactory::walkPeak(const ShapeView &shape, double q, int32_t *steps, double *frac) const {
    const double *S = shape.values;
    const int32_t last = shape.count - 1;
    const double w = midTest_.distance * samplesPerBin_;
    const int32_t c = clampIndex(std::ceil(w), last);
    const int32_t f = clampIndex(std::floor(w), last);
    // q < 1: the peak lies towards higher bins; otherwise towards lower bins.
    const bool higher = q < 1.0;
    auto ratioAt = [&](int32_t i) { return higher ? S[c + i] / S[f - i] : S[f - i] / S[c + i]; };
    auto crossed = [&](double r) { return higher ? r <= q : r >= q; };

    *steps = 0;
    *frac = 0.0;
    double r = ratioAt(0);
    if (!(higher ? r > q : r < q)) return 0.0;  // no walk (also for a NaN q)
    int32_t i = 0;
    while (f - i > 0 && c + i < last) {
        ++i;
        const double prev = r;
        r = ratioAt(i);
        if (crossed(r)) {
            *steps = i - 1;
            *frac = stepFraction(prev, q, r);
            const double pos = *steps + *frac;
            return higher ? pos : -pos;
        }
    }
    *steps = i;
    return higher ? static_cast<double>(i) : -static_cast<double>(i);
}

bool SiglockFactory::findLock(SiglockRecord &rec, int32_t from, int32_t to, const DspVector &spectrum,
                              bool allowEdges) {
    return findLock(rec, from, to, spectrumOf(spectrum), allowEdges);
}

bool SiglockFactory::findLock(SiglockRecord &rec, int32_t from, int32_t to, const SpectrumView &spectrum,
                              bool allowEdges) {
    dbMode_ = spectrum.db;
    const int32_t n = spectrum.values ? spectrum.count : 0;
    // Candidates outside the spectrum are never read.
    const int64_t first = std::max<int64_t>(from, 0);
    const int64_t lastCandidate = std::min<int64_t>(to, static_cast<int64_t>(n) - 1);
    const ShapeView shapeNow = shape();
    if (!configured_ || from > to || first > lastCandidate || !shapeNow.values || shapeNow.count < 1) {
        rec.found = false;
        return false;
    }
    const double *v = spectrum.values;
    double rhoLeft = 0.0, rhoRight = 0.0;
    int64_t k = first;
    while (k <= lastCandidate && !candidatePasses(spectrum, k, allowEdges, &rhoLeft, &rhoRight)) ++k;
    if (k > lastCandidate) {
        rec.found = false;
        return false;
    }

    rec.found = true;
    rec.peakBin = static_cast<int32_t>(k);
    const double y = v[k];

    int32_t steps = 0;
    double frac = 0.0;
    const double pos = walkPeak(shapeNow, rhoLeft / rhoRight, &steps, &frac);
    rec.peakOffset = pos / samplesPerBin_;

    const int64_t lobe = lobeBins_;
    int64_t i = std::max<int64_t>(0, k - lobe);
    while (i > 0 && v[i - 1] < v[i]) --i;
    rec.firstBin = static_cast<int32_t>(i);
    i = std::min<int64_t>(n - 1, k + lobe);
    while (i < n - 1 && v[i + 1] < v[i]) ++i;
    rec.lastBin = static_cast<int32_t>(i);

    // A zero, negative or non-finite loss cannot be undone: the level stays
    // the bin value.
    const double H = scallopingLoss(shapeNow, steps, frac);
    if (!(H > 0.0) || !std::isfinite(H))
        rec.peakLevel = y;
    else
        rec.peakLevel = dbMode_ ? y - toDb(H) : y / H;
    rec.appliedCorrection = 0.0;
    return true;
}

double SiglockFactory::correctionAtPeak(SiglockRecord &rec, const DspVector &correction) const {
    const SpectrumView c = spectrumOf(correction);
    return correctionAtPeak(rec, c.values, c.count);
}

double SiglockFactory::correctionAtPeak(SiglockRecord &rec, const double *correction, int32_t count) const {
    // A lock whose bin the correction does not reach gets no correction.
    double value = 0.0;
    if (correction && rec.peakBin >= 0 && rec.peakBin < count) {
        const bool up = rec.peakOffset >= 0.0;
        const int64_t other = up ? int64_t{rec.peakBin} + 1 : int64_t{rec.peakBin} - 1;
        const double t = up ? rec.peakOffset : -rec.peakOffset;
        const double at = correction[rec.peakBin];
        value = (other < 0 || other >= count) ? at : at + (correction[other] - at) * t;
    }
    rec.peakCorrection = value;
    return value;
}

int32_t searchStepLocks(SiglockFactory &factory, SiglockRecord *records, int32_t recordCount,
                        const SpectrumView &spectrum, double stepWidthBins) {
    const int32_t n = spectrum.values ? spectrum.count : 0;
    if (!records || recordCount <= 0 || n <= 0 || std::isnan(stepWidthBins)) return 0;
    const int32_t maxLocks = std::min(SiglockFactory::kMaxLocks, recordCount);
    const double centre = n / 2;  // the centre bin
    const double bandLow = centre - stepWidthBins / 2;
    const double bandHigh = stepWidthBins / 2 + centre;
    // Clamped in double first so that no out-of-range value is converted.
    int32_t from = static_cast<int32_t>(std::min<double>(n, std::max(0.0, std::floor(bandLow))));
    const int32_t to = static_cast<int32_t>(std::max(-1.0, std::min<double>(n - 1, std::ceil(bandHigh))));

    // Each search starts after the previous lock's lobe; lastBin >= peakBin
    // >= from, so from grows every round and the loop ends.
    int32_t found = 0;
    while (found < maxLocks) {
        SiglockRecord &rec = records[found];
        if (!factory.findLock(rec, from, to, spectrum, true)) break;
        const double x = rec.position();
        if (x > bandHigh) {
            factory.clearLock(rec);
            break;
        }
        from = rec.lastBin + 1;
        if (x < bandLow) {
            // Below the band: belongs to the previous step; search on.
            factory.clearLock(rec);
            continue;
        }
        ++found;
    }
    return found;
}

int32_t searchStepLocks(SiglockFactory &factory, SiglockRecord *records, int32_t recordCount, const DspVector &spectrum,
                        double stepWidthBins) {
    return searchStepLocks(factory, records, recordCount, spectrumOf(spectrum), stepWidthBins);
}

}  // namespace corvane
