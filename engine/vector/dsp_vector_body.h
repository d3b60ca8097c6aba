// DspVectorBody: the shared, reference-counted storage behind DspVector
// handles.  It embeds a dsp record, so dsp functions work on the samples
// directly, plus the axis metadata the engine keeps beside them.
//
// Ownership of the sample block is kept in the record's reserved word (dsp
// never reads it):
//   0       the body owns the block (allocated from the process heap, which
//           dsp shares, so dsp may grow it and the body later frees it)
//   -12345  the block is a host array the body only borrows; the body never
//           frees it, and no dsp call ever sees it as owned (see withRecord)
#ifndef CORVANE_VECTOR_DSP_VECTOR_BODY_H
#define CORVANE_VECTOR_DSP_VECTOR_BODY_H

#include <cstdint>

#include "dsp/verira.h"

namespace corvane {

constexpr int32_t kOwned = 0;
constexpr int32_t kBorrowed = -12345;

// x-axis unit codes.
enum XUnit : int32_t { kXTime = 0, kXFrequency = 1, kXOther = 10 };
// y-axis unit codes.
enum YUnit : int32_t {
    kYLinear = 0,
    kYDecibel = 1,
    kYDecibelRatio = 2,
    kYLinearPower = 3,
    kYAmplitudeRatio = 6,
    kYPowerRatio = 7,
    kYRaw = 15,
};

// The metadata block: copied whole whenever one vector is built from
// another.  The four carried doubles and the carried int are not interpreted
// by the vector layer; they travel with the data for the stages that set them.
struct VectorMeta {
    int32_t xUnit = kXOther;
    double xStart = 0.0;
    double xStep = 1.0;  // copied into the record's delta around dsp transforms
    int32_t yUnit = kYRaw;
    double yOffset = 0.0;
    double yScale = 1.0;  // gain travelling with the data
    double carried[4] = {1.0, 0.0, 0.0, 51.0};
    int32_t carriedInt = 0;
};

class DspVectorBody {
  public:
    // An empty record (delta 1.0), default metadata, no handles yet.
    DspVectorBody();
    // Leaves the allocation table; frees an owned block.
    virtual ~DspVectorBody();
    DspVectorBody(const DspVectorBody &) = delete;
    DspVectorBody &operator=(const DspVectorBody &) = delete;

    dsp_vec rec;
    VectorMeta meta;
    int32_t refCount = 0;
    int32_t precision = 0;  // always 0: double-precision evaluation

    int32_t ownership() const { return rec.reserved; }
    bool borrowed() const { return rec.reserved == kBorrowed; }
    // Doubles the record's shape needs: points, times 2 when complex.
    int64_t need() const;

    // A new zero-filled block of `doubles` doubles; with keep, the current
    // contents (the record's need, as far as it fits) are copied in.  The old
    // block is freed unless borrowed; the body then owns its block and is
    // entered in the allocation table.  A request of 0 doubles only releases
    // the block.  On failure (counted in the table unless the request was
    // empty) data is null and capacity and points are 0.  Returns success.
    bool reallocate(int64_t doubles, bool keep);
    // Grows the block to the need of (points, complex) when it is smaller,
    // keeping the contents with keep; the record's shape is not changed.
    bool reserve(int32_t points, bool complex, bool keep);

    // Points the body at a host array of points (x2 doubles when complex),
    // which it borrows: capacity = that count, ownership -12345, delta 0.0.
    // An owned block held before is freed.
    void borrowHost(double *host, int32_t points, bool complex);

    // Runs f(dsp_vec *) on the record in dsp's own storage convention.  A
    // borrowed block is handed over with capacity 0, so dsp treats it as the
    // caller's: it writes at most the record's need in place and moves the
    // samples into a block of its own when it must grow, never freeing or
    // resizing the host array.  When dsp moved the samples the body owns the
    // new block (ownership 0) and is listed; otherwise the host capacity is
    // restored.  With transferStep the metadata's xStep is copied into the
    // record's delta before the call and the resulting delta back after it.
    // Returns f's status.
    template <class F>
    int32_t withRecord(bool transferStep, F &&f) {
        if (transferStep) rec.delta = meta.xStep;
        const bool wasBorrowed = borrowed();
        double *const host = rec.data;
        const int32_t hostCapacity = rec.capacity;
        if (wasBorrowed) rec.capacity = 0;
        rec.reserved = 0;  // dsp_init-style records carry 0 here
        const int32_t rc = f(&rec);
        afterDsp(wasBorrowed, host, hostCapacity);
        if (transferStep) meta.xStep = rec.delta;
        return rc;
    }

    // A copy of the record for dsp to read as an operand: a borrowed block
    // appears with capacity 0 (the caller's, in dsp's convention).
    dsp_vec operand() const;

    // Reference counting of the handles: release() destroys the body when
    // the last handle lets go.
    void retain() { ++refCount; }
    void release();

  private:
    void afterDsp(bool wasBorrowed, double *host, int32_t hostCapacity);
    void freeBlock();
};

}  // namespace corvane

#endif
