/*
 * Derives a frequency plan from the settings in five stages, each reading fields the earlier ones
 * set: basics, window, FFT size, steps, bins. The stages correct the private copy cfg_ as they go,
 * so later ones see the replaced values. adjusted_ is more than a report, since a correction made
 * before the FFT size is chosen also drops the oversizing there. The diagnostic parameters are
 * read during planning, so a change takes effect with the next plan().
 */
#include "engine/pipeline/fft_directive.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/pipeline/window_table.h"
#include "engine/pipeline/window_vec.h"

namespace corvane {
namespace {

// The directive constructed last; a plain pointer that does not own it.
FFTDirective *g_current = nullptr;
// Planning reads maxSamples_ instead, and the value stays after the directive is destroyed.
int32_t g_acquisitionLimit = 0;

// Bound of the RBW halving and doubling loops: more rounds than a double has
// binary orders of magnitude, so the loops end on their condition or on the
// RBW running out of range, never by hanging.
constexpr int kMaxRbwRounds = 2200;
// Spans above this are planned at it, so the bucket span stays finite.
constexpr double kMaxSpan = 1e300;
constexpr double kShapePerBandwidth = 4.11522633744856;

// x as an int32 within [lo, hi]; NaN gives lo.
int32_t clampToInt(double x, int32_t lo, int32_t hi) {
    if (!(x >= lo)) return lo;
    if (x >= hi) return hi;
    // Both bounds are tested first because casting a double outside the int32 range is undefined.
    return static_cast<int32_t>(x);
}

bool positiveFinite(double x) { return x > 0.0 && std::isfinite(x); }

}  // namespace

void setAcquisitionLimit(int32_t maxSamples) { g_acquisitionLimit = maxSamples; }
int32_t acquisitionLimit() { return g_acquisitionLimit; }

FFTDirective::FFTDirective(int32_t maxSamples)
    : identity("FFTDirective"), maxSamples_(maxSamples), dirWinShape_(kShapePoints, false) {
    std::fill(misc_, misc_ + kDiagCount, -1.0);
    dirWinShape_.setTag("DirWinFdSha");
    g_current = this;
    if (maxSamples > 0) {
        setAcquisitionLimit(maxSamples);
        // Storage for the longest acquisition, kept by the analysis window.
        windowSpec_.adopt(new (std::nothrow) WindowVec(maxSamples));
        windowSpec_.reusable = 1;
    }
}

FFTDirective::~FFTDirective() {
    // Destroying an older directive must not unregister a newer one.
    if (g_current == this) g_current = nullptr;
}

FFTDirective *FFTDirective::current() { return g_current; }

void FFTDirective::setMiscParm(int32_t index, double value) {
    // Storing a negative value unsets a parameter, whereas 0.0 counts as set and switches on the
    // flags tested with isSet.
    if (index >= 0 && index < kDiagCount) misc_[index] = value;
}

bool FFTDirective::getMiscParm(int32_t index, double *out) const {
    if (index < 0 || index >= kDiagCount || !(misc_[index] >= 0.0)) return false;
    if (out) *out = misc_[index];
    return true;
}

void FFTDirective::plan(const SeqMoConfig &cfg) {
    cfg_ = cfg;
    // Cleared before the stages because they only ever raise it.
    adjusted_ = 0;
    planBasics();
    planWindow();
    planFftSize();
    planSteps();
    planBins();
}

// ---- A: basics ----------------------------------------------------------

void FFTDirective::planBasics() {
    SeqMoConfig &c = cfg_;
    const SeqMoConfig defaults;
    sampleRate_ = c.sampleRateHz;
    // Written as a negated comparison so that NaN also takes the default. cfg_ keeps the rate as
    // given, so later stages must use sampleRate_.
    if (!(sampleRate_ > 0.0)) {
        sampleRate_ = kDefaultSampleRate;  // the record's "not given"
    } else if (!std::isfinite(sampleRate_)) {
        sampleRate_ = kDefaultSampleRate;
        adjusted_ = 1;
    }
    if (!positiveFinite(c.spanHz)) {
        c.spanHz = defaults.spanHz;
        adjusted_ = 1;
    } else if (c.spanHz > kMaxSpan) {
        c.spanHz = kMaxSpan;
        adjusted_ = 1;
    }
    if (!positiveFinite(c.rbwHz)) {
        c.rbwHz = defaults.rbwHz;
        adjusted_ = 1;
    }
    double fraction = 0.408;
    if (c.usableBwPercent > 0.0) {
        if (std::isfinite(c.usableBwPercent))
            fraction = c.usableBwPercent * 0.01;
        else
            adjusted_ = 1;
    }
    // At the default rate and fraction this is 2500000 * 0.408 = 1020000 Hz.
    usableBw_ = sampleRate_ * fraction;

    complexSampling_ = 1;
    ifCompOn_ = c.ifCompensation ? 1 : 0;
    double p2 = 0.0;
    if (getMiscParm(kDiagIfCompOff, &p2) && p2 >= 2.0) ifCompOn_ = 0;

    const auto clampCount = [this](int32_t &v, int32_t lo, int32_t hi) {
        const int32_t was = v;
        v = std::clamp(v, lo, hi);
        if (v != was) adjusted_ = 1;
    };
    clampCount(c.numPoints, kMinPoints, kMaxPoints);
    clampCount(c.averageCount, 1, kMaxCount);
    clampCount(c.acqPerStep, 1, kMaxCount);
    if (c.detector < kDetPeak || c.detector > kDetNormal) {
        c.detector = kDetSample;
        adjusted_ = 1;
    }
    if (c.averageType < kAvgLog || c.averageType > kAvgVoltage) {
        c.averageType = kAvgLog;
        adjusted_ = 1;
    }
    // The clamp to at least 10 points keeps the divisor above 0. A span of 50 MHz with 1001 points
    // gives 50000 Hz.
    bucketSpacing_ = c.spanHz / (c.numPoints - 1);
}

// ---- B: window length and shape -------------------------------------------

double FFTDirective::lengthFor(double rbw) const { return std::floor(sampleRate_ * (bw3_ / rbw) + 0.5); }

void FFTDirective::planWindow() {
    SeqMoConfig &c = cfg_;
    if (c.windowIndex < 0 || c.windowIndex >= kWindowEntries) {
        c.windowIndex = 12;
        adjusted_ = 1;
    }
    windowIndex_ = c.windowIndex;
    windowShape_ = 3.5;

    WindowTable &table = WindowTable::instance();
    const WindowEntry *entry = table.entry(windowIndex_);
    // A bandwidth of exactly 1.0 marks a table entry not yet computed; the same entry is read
    // again after compute().
    if (entry->bw3 == 1.0) table.compute(windowIndex_);
    bw3_ = entry->bw3;
    if (!positiveFinite(bw3_)) {
        // A window that could not be measured: the table's uncomputed figure.
        bw3_ = 1.0;
        adjusted_ = 1;
    }

    windowSeconds_ = bw3_ / c.rbwHz;
    double length = lengthFor(c.rbwHz) + (isSet(kDiagExtraSample) ? 1.0 : 0.0);
    // Capped by the largest transform too, so the window always fits the FFT.
    const int32_t limit = std::min(maxSamples_ > 0 ? maxSamples_ : kDefaultLimit, kMaxFftSize);

    if (length < 5.0) {
        // With a bw3_ of 2 at 2.5 MHz, an RBW of 4 MHz gives 1 sample, 2 MHz gives 3 and 1 MHz
        // gives 5, which ends the loop.
        for (int i = 0; i < kMaxRbwRounds && length < 5.0 && c.rbwHz * 0.5 > 0.0; ++i) {
            c.rbwHz *= 0.5;
            length = lengthFor(c.rbwHz);
        }
        windowSeconds_ = bw3_ / c.rbwHz;
        adjusted_ = 1;
    } else if (length > limit) {
        for (int i = 0; i < kMaxRbwRounds && length > limit && std::isfinite(c.rbwHz * 2.0); ++i) {
            c.rbwHz *= 2.0;
            length = lengthFor(c.rbwHz);
        }
        windowSeconds_ = bw3_ / c.rbwHz;
        // An RBW widened to fit the limit also gives up averaging and repeated acquisitions.
        if (c.averageCount > 1 || c.acqPerStep > 1) c.averageCount = c.acqPerStep = 1;
        adjusted_ = 1;
    } else if (!isSet(kDiagNoShapeAdjust)) {
        // Adjust the shape so that the rounded length still gives the
        // requested bandwidth.
        const double r = (length / sampleRate_) / windowSeconds_;
        // Rounding 10.4 samples to 10 makes r about 0.962. The shorter window would be too wide in
        // frequency, so with a bw3_ of 2 the shape drops from 3.5 to about 3.18 to narrow it
        // again.
        if (r > 1.002 || r < 0.998) windowShape_ += (r * bw3_ - bw3_) * kShapePerBandwidth;
    }
    // The loops end in range except at the far ends of the doubles, and a
    // limit below 5 samples cannot hold the shortest window: the length
    // never leaves 1 ... limit.
    if (!(length <= limit)) {
        length = limit;
        adjusted_ = 1;
    }
    windowLength_ = clampToInt(length, 1, limit);

    // Both windows of a pair must fit one acquisition: a limit of 1000 allows 500 samples each.
    pairedOn_ = c.pairedSteps && windowLength_ <= limit / 2 ? 1 : 0;
    updateShapeVector();
    acqSeconds_ = windowLength_ / sampleRate_;
    windowSpec_.set(windowLength_, windowIndex_, windowShape_);
    windowSpec_.reusable = 1;
}

void FFTDirective::updateShapeVector() {
    if (windowShape_ == lastShape_) return;
    if (windowShape_ == 3.5) {
        const WindowEntry *entry = WindowTable::instance().entry(windowIndex_);
        if (entry && entry->shape) dirWinShape_.assign(*entry->shape);
    } else {
        // An adjusted shape is measured on a 256-point probe, whatever the planned window length.
        WindowVec probe(0);
        probe.makeFamily(256, kFamilyKaiser, windowShape_);
        dirWinShape_.setSize(kShapePoints);
        probe.measure(3.01, &dirWinShape_);
    }
    lastShape_ = windowShape_;
}

// ---- C: FFT size ----------------------------------------------------------

void FFTDirective::planFftSize() {
    double n = windowLength_;
    // A window of 1000 samples asks for 1200 and gets 2048 points; without the oversizing it gets
    // 1024.
    if (!adjusted_ && !isSet(kDiagNoOversize)) n = std::floor(windowLength_ * 1.2);
    int64_t size = 32;
    while (size < n && size < kMaxFftSize) size *= 2;
    double p13 = 0.0;
    if (getMiscParm(kDiagFftDoublings, &p13)) {
        // A value of 1.6 rounds to 2 doublings, and 0 leaves the size alone.
        const int k = clampToInt(std::floor(p13 + 0.5), 0, 4);
        for (int i = 0; i < k; ++i) {
            if (size >= kMaxFftSize) {
                adjusted_ = 1;
                break;
            }
            size *= 2;
        }
    }
    fftSize_ = static_cast<int32_t>(size);
    fftSizeCopy_ = fftSize_;
}

// ---- D: steps -------------------------------------------------------------

void FFTDirective::planSteps() {
    const SeqMoConfig &c = cfg_;
    binSpacing_ = sampleRate_ / fftSize_;
    // One bucket spacing wider than the span, as every point owns a full bucket: 1001 * 50000 Hz =
    // 50.05 MHz.
    bucketSpan_ = c.numPoints * bucketSpacing_;

    int32_t n = 1;
    bool guard = false;
    if (bucketSpan_ > usableBw_) {
        guard = !isSet(kDiagNoGuard);
        double u = guard ? usableBw_ - 2.0 * binSpacing_ : usableBw_;
        if (!(u > 0.0)) {
            // Steps narrower than the guard band: plan them without it.
            guard = false;
            u = usableBw_;
            adjusted_ = 1;
        }
        // With 1.02 MHz usable and bins of 1220.7 Hz, the guard leaves about 1017559 Hz, so 50.05
        // MHz takes 50 steps, or 51 when an odd count is asked for.
        const double want = std::ceil(bucketSpan_ / u);
        if (!(want <= kMaxSteps)) adjusted_ = 1;
        n = clampToInt(want, 1, kMaxSteps);
        if (c.oddStepCount && n % 2 == 0) n += 1;  // kMaxSteps is odd: stays in range
        // Keeps the average step at 1 kHz or more: a 4.5 kHz bucket span allows 4 steps. This cap
        // comes last and can make an odd count even again.
        const int32_t m = clampToInt(std::floor(bucketSpan_ * 0.001), 1, kMaxSteps);
        if (n > m) {
            n = m;
            adjusted_ = 1;
        }
    }

    double w0 = bucketSpan_ / n;
    double factor = 1.0;
    if (guard) {
        // Widen each step so that its half width is just over a whole number
        // of bins.
        const double h = (w0 / binSpacing_) * 0.5;
        // h is the half width in bins: 416.8 is widened to 417.01, while 416.005 is close enough
        // to stay.
        if (h - std::floor(h) > 0.01) {
            const double w = (std::floor(h) + 1.0 + 0.01) * binSpacing_ * 2.0;
            if (w <= usableBw_) {
                // True when n - 2 steps of width w still cover the bucket span. Dropping two at a
                // time keeps an odd count odd.
                while ((w - w0) * n * 0.5 > w && n >= 3) {
                    n -= 2;
                    w0 = bucketSpan_ / n;
                }
                factor = w / w0;
            }
        }
    }
    numSteps_ = n;
    stepWidth_ = factor * w0;
    // Centre of the first step, relative to the span centre: three steps of 1 MHz start at -1 MHz.
    // Scaling both terms by factor keeps widened steps symmetric.
    startOffset_ = (factor * w0 - factor * bucketSpan_) * 0.5;
    if (c.detector == kDetNormal && c.rbwHz < 0.355 * bucketSpacing_) startOffset_ += 0.5 * bucketSpacing_;
}

// ---- E: bins and signal lock --------------------------------------------

void FFTDirective::planBins() {
    const SeqMoConfig &c = cfg_;
    // Off only when siglockEnable is false and the diagnostic is set.
    siglockOn_ = c.siglockEnable || !isSet(kDiagSiglockOff) ? 1 : 0;
    siglockOpt1_ = siglockOn_ && !isSet(kDiagSiglockOpt1Off) ? 1 : 0;
    siglockOpt2_ = siglockOn_ && !isSet(kDiagSiglockOpt2Off) && c.rbwHz >= 0.5 * bucketSpacing_ ? 1 : 0;

    double need = 4.0 * binSpacing_ + stepWidth_;
    // The search margin is four bins times the FFT-to-window ratio: 2048 over 1000 adds about 8.2
    // bins.
    if (siglockOn_) need += (static_cast<double>(fftSize_) / windowLength_) * 2.0 * binSpacing_ * 2.0;
    const double avail = complexSampling_ ? sampleRate_ : sampleRate_ * 0.5;
    if (!(need <= avail)) {
        need = avail;
        adjusted_ = 1;
    }
    const int64_t k = clampToInt(std::ceil(need / binSpacing_), 0, kMaxFftSize);
    // Makes the count odd, so that a centre bin has equally many on each side: k = 100 gives 101
    // and k = 101 gives 103.
    int64_t m = (k + 1) % 2 == 0 ? k + 2 : k + 1;
    int64_t top = complexSampling_ ? fftSize_ : fftSize_ / 2;
    // The upper bound is made odd as well, 2048 becoming 2047, so clamping keeps the centre bin.
    if (top % 2 == 0) top -= 1;
    if (m > top) {
        m = top;
        adjusted_ = 1;
    }
    numBins_ = static_cast<int32_t>(m);
    // Distance between the first and last bin centres, hence one spacing fewer than bins.
    binsSpan_ = (numBins_ - 1) * binSpacing_;
}

}  // namespace corvane
