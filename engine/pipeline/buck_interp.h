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

    // Signal-lock option 1, after c is converted: each lock's corrected
    // peak level (and the lobe around it, as a parabola through the lock and
    // the bins either side) goes into c's buckets; a lock level that belongs
    // to the trailing bucket is carried into the next step's bucket 0, and a
    // level carried from the previous step is placed first.  Detectors 2 and
    // 3 are left alone.
    void applyLockOption1(const SiglockFactory &sl, ConvChunk &c);
    // Signal-lock option 2, after the lock search of c: flags a first lock
    // near the low edge and a last lock near the high edge of c's band whose
    // skirt reaches past the edge.
    void markLockEdges(ConvChunk &c);
    // Signal-lock option 2, after cur is converted (B >= 2 only): the skirt
    // of prev's flagged last lock raises cur's first buckets, that of cur's
    // flagged first lock raises prev's last buckets.
    void applyLockOption2(const SiglockFactory &sl, ConvChunk &prev, ConvChunk &cur);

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
    // Trace bucket position of bin position z for a chunk of step s with n
    // bins: the inverse of binPosition.
    double bucketPosition(double z, int32_t s, int32_t n) const;
    // Trace buckets that hold a signal-lock level placed by option 1.
    bool lockMarked(int32_t k) const;

  private:
    void runDetector(const BucketFrame &f, double *out, int32_t count);
    // Option 1 pieces.
    void placeLockCarry(ConvChunk &c);
    void placeLock(ConvChunk &c, const SiglockRecord &lock, double level);
    bool raiseToLock(ConvChunk &c, int32_t i, double level);
    void carryLock(const ConvChunk &c, int32_t i, double level);
    // Option 2: the skirt of lock (of chunk src, corrected level) walked
    // through dst's buckets, upwards from dst's first or downwards from its
    // last bucket.
    void spreadSkirt(const ConvChunk &src, const SiglockRecord &lock, double level, ConvChunk &dst, bool upwards);
    // 10 log10 of the window shape at point t (0 .. 256), -inf when the
    // point or its value is unusable.
    double shapeDb(double t) const;
    double binsPerShapeUnit() const;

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
