#include "engine/correction/if_compensator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace corvane {

namespace {

// Spacing of the coarse grid the band corrections are sampled on, Hz.
constexpr double kBandGridHz = 5000.0;
// Points of a band correction at the most (a response planted over a span
// far wider than any IF band with a tiny spacing would otherwise ask for
// gigabytes).
constexpr double kMaxBandPoints = 1 << 22;

// A response is taken only with values, a positive count and id, and a
// finite positive spacing whose axis start (-floor(count/2) spacing) is
// finite too; otherwise its grid could not be resampled.
bool plantable(const double *values, int32_t count, int32_t id, double spacing) {
    return values && count > 0 && id > 0 && std::isfinite(spacing) && spacing > 0.0 &&
           std::isfinite((count / 2) * spacing);
}

void tagSlot(DspVector &v, const char *format, int32_t slot) {
    char tag[32];
    std::snprintf(tag, sizeof tag, format, slot);
    v.setTag(tag);
}

}  // namespace

IFCompensator::IFCompensator(int32_t bandCount)
    : netCorrection_(&difResponse_),
      difCorrection_(&difResponse_),
      bandCount_(std::max<int32_t>(bandCount, 1)),
      bandResponses_(static_cast<size_t>(bandCount_)),
      bandCorrections_(static_cast<size_t>(bandCount_)),
      bandBuiltFrom_(static_cast<size_t>(bandCount_), 0) {
    netCorrection_.setTag("NET FCORR");
    difResponse_.setTag("DIF FRV");
    difCorrection_.setTag("DIF FCORR");
}

IFCompensator::~IFCompensator() = default;

const FreqResponseVec *IFCompensator::bandResponse(int32_t slot) const {
    return slot >= 0 && slot < bandCount_ ? bandResponses_[slot].get() : nullptr;
}

const FreqCorrBehavior *IFCompensator::bandCorrection(int32_t slot) const {
    return slot >= 0 && slot < bandCount_ ? bandCorrections_[slot].get() : nullptr;
}

void IFCompensator::plantDif(int32_t id, const double *values, int32_t count, double spacing) {
    if (!plantable(values, count, id, spacing) || id == difResponse_.plantedId) return;
    difResponse_.plantResponse(id, values, count, spacing);
}

void IFCompensator::plantAif(int32_t id, int32_t band, int32_t lastBand, const double *values, int32_t count,
                             double spacing) {
    if (!plantable(values, count, id, spacing)) return;
    FreqResponseVec *r = claimBandRange(band, lastBand);
    if (r && id != r->plantedId) r->plantResponse(id, values, count, spacing);
}

FreqResponseVec *IFCompensator::claimBand(int32_t slot) {
    if (slot < 0 || slot >= bandCount_) return nullptr;
    if (!bandResponses_[slot]) {
        auto response = std::make_unique<FreqResponseVec>();
        auto correction = std::make_unique<FreqCorrBehavior>(response.get());
        tagSlot(*response, "b%d FRV AIF", slot);
        tagSlot(*correction, "b%d FCORR AIF", slot);
        bandResponses_[slot] = std::move(response);
        bandCorrections_[slot] = std::move(correction);
        bandBuiltFrom_[slot] = 0;
    }
    return bandResponses_[slot].get();
}

FreqResponseVec *IFCompensator::claimBandRange(int32_t band, int32_t last) {
    // A band outside the slots claims nothing; the last band is kept within
    // band .. bandCount - 1.
    if (band < 0 || band >= bandCount_) return nullptr;
    last = std::clamp(last, band, bandCount_ - 1);
    FreqResponseVec *r = claimBand(band);
    for (int32_t s = band + 1; s <= last; ++s) {
        bandCorrections_[s].reset();
        bandResponses_[s].reset();
        bandBuiltFrom_[s] = 0;
    }
    if (last < bandCount_ - 1) claimBand(last + 1);
    return r;
}

bool IFCompensator::prepareCorrections(const DspVector &spectrum, int32_t band, double *gridScale, int32_t *slot) {
    *slot = 0;
    const double dx = spectrum.meta().xStep;
    const double x0 = spectrum.x(0);
    const int32_t n = spectrum.points();
    if (!(dx > 0.0) || !std::isfinite(dx) || !std::isfinite(x0)) return false;

    FreqCorrBehavior &dif = difCorrection_;
    if (!(difBuiltFrom_ == difResponse_.plantedId && dif.valid && dif.points() == n && dif.x(0) == x0 &&
          dif.meta().xStep == dx)) {
        dif.reshape(0, false, true);
        dif.resampleFrom(n, x0, dx, true, true);
        difBuiltFrom_ = difResponse_.plantedId;
    }

    // A DIF whose last planting could not get its storage is empty: the
    // correction built from the planting before it is no longer the host's.
    if (difResponse_.points() < 1) return false;

    // The highest planted slot at or below the band; slot 0 is never used.
    int32_t s = std::min(band, bandCount_ - 1);
    while (s >= 1 && !bandResponses_[s]) --s;
    if (s < 1) return false;
    FreqResponseVec &response = *bandResponses_[s];
    FreqCorrBehavior &corr = *bandCorrections_[s];
    if (response.points() < 1) return false;  // a stopper, or never planted
    *slot = s;

    const double r = kBandGridHz / dx;
    double g = 1.0;
    if (r >= 1.0) {
        g = std::floor(std::min(r, 1e9));
    } else {
        const double m = std::floor(1.0 / r + 0.5);
        g = m > 1.0 ? 1.0 / m : 1.0;
    }
    *gridScale = g;
    const double l = g * dx;
    const double span = (response.points() - 1) * response.meta().xStep;
    double nbd = std::floor(std::min(span / l, kMaxBandPoints));
    if (!(nbd >= 0.0)) nbd = 0.0;
    int32_t nb = static_cast<int32_t>(nbd);
    if (nb % 2 == 0) ++nb;
    if (!(bandBuiltFrom_[s] == response.plantedId && corr.valid && corr.points() == nb && corr.meta().xStep == l)) {
        corr.reshape(0, false, true);
        corr.resampleFrom(nb, -std::floor((nb - 1) / 2.0) * l, l, true, true);
        bandBuiltFrom_[s] = response.plantedId;
    }
    return dif.valid && corr.valid;
}

bool IFCompensator::compensate(ConvChunk &chunk, int32_t band, bool inverted, double ifOffsetHz) {
    DspVector &bins = chunk.binVec;
    double gridScale = 1.0;
    int32_t slot = 0;
    if (!prepareCorrections(bins, band, &gridScale, &slot)) return false;

    const FreqCorrBehavior &b = *bandCorrections_[slot];
    const int32_t n = bins.points();
    const int32_t nb = b.points();
    const int32_t h = n / 2;
    const double sign = inverted ? -1.0 : 1.0;
    const double dx = bins.meta().xStep;
    // Positions in bins from the band correction's first point: IF offset 0
    // sits at c; bin i at c + (i - h) sign + offset / dx.
    const double c = (nb - 1) * gridScale / 2.0;
    const double k0 = (c - h * sign + ifOffsetHz / dx) / gridScale + 0.5;
    const double kLast = k0 + (n - 1) * sign / gridScale;
    if (!std::isfinite(k0) || !std::isfinite(kLast)) return true;
    const double lowest = std::min(std::floor(k0), std::floor(kLast)),
                 highest = std::max(std::floor(k0), std::floor(kLast));
    if (lowest < 0.0 || highest > nb - 1) return true;

    netCorrection_.assign(difCorrection_);
    if (netCorrection_.points() != n) return false;  // no storage for the sum
    double *net = netCorrection_.data();
    const double *bv = b.data();
    double k = k0;
    for (int32_t i = 0; i < n; ++i, k += sign / gridScale) {
        const int32_t idx = std::clamp(static_cast<int32_t>(std::floor(k)), 0, nb - 1);
        net[i] += bv[idx];
    }
    removeCorrection(netCorrection_, bins);

    // A locked lobe is corrected by the one value at its true peak: in dB
    // the bin-by-bin correction is added back and v taken off; a linear
    // spectrum was divided, so it is multiplied back and divided by v (a
    // ratio that is not positive leaves the lobe corrected bin by bin).
    double *sv = bins.data();
    const bool ratio = netCorrection_.meta().yUnit != kYDecibelRatio;
    const int32_t locks = std::min(chunk.lockCount, SiglockFactory::kMaxLocks);
    for (int32_t i = 0; i < locks && chunk.locks[i].found; ++i) {
        SiglockRecord &rec = chunk.locks[i];
        const double v = peakReader_.correctionAtPeak(rec, net, n);
        const int32_t first = std::max(rec.firstBin, 0), last = std::min(rec.lastBin, n - 1);
        if (!ratio) {
            for (int32_t j = first; j <= last; ++j) sv[j] += net[j] - v;
        } else if (v > 0.0 && std::isfinite(v)) {
            for (int32_t j = first; j <= last; ++j) sv[j] *= net[j] / v;
        }
        peakReader_.setAppliedCorrection(rec, v);
    }
    return true;
}

void IFCompensator::removeCorrection(DspVector &k, DspVector &s) {
    VectorMeta &km = k.meta();
    const int32_t target = s.meta().yUnit;
    double *kv = k.data();
    const int32_t n = k.points();
    auto convert = [&](auto f) {
        for (int32_t i = 0; i < n; ++i) kv[i] = f(kv[i]);
    };
    if (target == kYLinearPower) {
        if (km.yUnit == kYDecibelRatio) convert([](double c) { return std::pow(10.0, c / 10.0); });
        if (km.yUnit == kYAmplitudeRatio) convert([](double c) { return c * c; });
        km.yUnit = kYPowerRatio;
    } else if (target == kYLinear) {
        if (km.yUnit == kYDecibelRatio) convert([](double c) { return std::pow(10.0, c / 20.0); });
        if (km.yUnit == kYPowerRatio) convert([](double c) { return std::sqrt(c); });
        km.yUnit = kYAmplitudeRatio;
    } else {
        if (km.yUnit == kYPowerRatio) convert([](double c) { return 10.0 * std::log10(std::max(c, 1e-100)); });
        if (km.yUnit == kYAmplitudeRatio) convert([](double c) { return 20.0 * std::log10(std::max(c, 1e-100)); });
        km.yUnit = kYDecibelRatio;
    }
    km.yOffset = 0.0;
    km.yScale = 1.0;
    if (km.yUnit == kYDecibelRatio)
        s.subtract(k);
    else
        s.divide(k);
}

}  // namespace corvane
