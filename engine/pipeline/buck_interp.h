// BuckInterp: maps the bins of each frequency step onto the trace buckets the
// step covers, with the configured detector.  A bucket that straddles two
// steps is completed in the next step through the carry record; the buckets
// of a step stay in its conversion chunk until the next step is converted,
// so the signal-lock options can still change them.
//
// Positions: for step s with N bins (centre bin floor(N/2)), the centre of
// trace bucket k lies at bin position
//     p(k) = (k - ((s - 0.5) B - 0.5 - E)) R + floor(N/2),
// with R = bucket spacing / bin spacing, B = buckets per step and E the lead
// by which widened steps start before the first bucket.  The step owns the
// bins floor(N/2) -+ W/2, W = step width / bin spacing.
#ifndef CORVANE_PIPELINE_BUCK_INTERP_H
#define CORVANE_PIPELINE_BUCK_INTERP_H

#include <cstdint>
#include <vector>

#include "engine/pipeline/bucket_kernels.h"
#include "engine/pipeline/conv_chunk.h"
#include "engine/pipeline/fft_directive.h"
#include "engine/vector/named_object.h"

namespace corvane {

class BuckInterp {
  public:
    explicit BuckInterp(int32_t traceCapacity);

    // Takes the plan's spacings, widths and detector; sizes the lock marks.
    void attach(const FFTDirective *d);
    // Sweep start: no steps, no buckets, carry and lock marks cleared.
    void reset();

    ConvChunk &current() { return ring_[stepCount_ % 3]; }
    ConvChunk &previous() { return ring_[(stepCount_ + 2) % 3]; }
    int32_t advance() { return ++stepCount_; }
    void begin(ConvChunk &c, int32_t n, double freq) { c.begin(n, freq); }

    // Converts the chunk's bins into its buckets (and the carry).
    void bucketize(ConvChunk &c);
    bool complete() const { return lastBucket_ + 1 >= numPoints_; }

    // Signal-lock options (off by default): not applied yet.
    void applyLockOption1(ConvChunk &) {}
    void applyLockOption2(ConvChunk &, ConvChunk &) {}
    void markLockEdges(ConvChunk &) {}

    int32_t stepCount() const { return stepCount_; }
    int32_t lastBucket() const { return lastBucket_; }
    double binsPerBucket() const { return R_; }
    double bucketsPerStep() const { return B_; }
    double lead() const { return E_; }

    // Bin position of trace bucket k for a chunk of step s with n bins.
    double binPosition(double k, int32_t s, int32_t n) const;
    // The step's own bin range lo .. hi for n bins.
    double lowBin(int32_t n) const { return n / 2 - 0.5 * W_; }
    double highBin(int32_t n) const { return 0.5 * W_ + n / 2; }

  private:
    void runDetector(const BucketFrame &f, double *out, int32_t count);

    NamedObject identity_{"BuckInterp"};
    const FFTDirective *d_ = nullptr;
    ConvChunk ring_[3];
    int32_t stepCount_ = 0;
    int32_t lastBucket_ = -1;
    BucketCarry carry_;
    std::vector<uint8_t> lockMarks_;
    double R_ = 1.0, B_ = 1.0, E_ = 0.0, W_ = 1.0;
    int32_t numPoints_ = 0, numSteps_ = 0, detector_ = 1, averageType_ = 0;
};

}  // namespace corvane

#endif
