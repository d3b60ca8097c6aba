// DspVector: the engine's vector handle.  A handle holds one reference to a
// shared DspVectorBody (the samples in a dsp record plus axis metadata) and
// can narrow the next operation to a one-shot view of the samples.
//
// Views.  setView(start, count, mode) selects a range of points seen as
//   1 real points, 2 complex points (re/im pairs), 3 the real parts or 4 the
//   imaginary parts of complex points (mode 0: 2 for a complex vector, else 1).
// The view is one-shot: the next operation that uses it drops it.  Without a
// view an operation sees the whole record (kind 2 when complex, else 1).  A
// view is always clipped to the storage capacity (see strided_view.h).
//
// Element-wise operations work through the view.  Operations that change the
// vector's shape or call dsp (magnitude, transforms, padding, ...) work on
// the whole record and drop a one-shot view.
//
// dsp calls.  Everything that hands the record to dsp goes through
// DspVectorBody::withRecord, so a wrapped host array is never freed or
// resized by dsp; when dsp has to grow such a record it moves the samples
// into a block the body then owns, and the host array keeps its values.
//
// Storage only grows: a smaller size keeps the block, so repeated sweeps of
// one plan do not reallocate.  An allocation failure leaves the vector with
// 0 points (and counts in the allocation table); operations then see 0
// points.  A handle whose body could not be allocated behaves as an empty
// vector.
#ifndef CORVANE_VECTOR_DSP_VECTOR_H
#define CORVANE_VECTOR_DSP_VECTOR_H

#include <cstdint>

#include "engine/vector/dsp_vector_body.h"
#include "engine/vector/named_object.h"
#include "engine/vector/strided_view.h"

namespace corvane {

// Result of minMax: values and the first index (within the view) of each;
// indices are -1 when no element was compared.
struct MinMax {
    double min;
    double max;
    int32_t minIndex;
    int32_t maxIndex;
};

class DspVector {
  public:
    // New body of points (complex pairs when complex), zero-filled.
    explicit DspVector(int32_t points = 0, bool complex = false);
    // share: attach to other's body; otherwise a new body with a copy of
    // other's record (points, complex flag, samples) and metadata.  Either
    // way this handle takes over other's view, which other loses.
    DspVector(DspVector &other, bool share);
    // borrow: the body points at the host array (ownership -12345, delta 0.0);
    // otherwise the host's points (x2 doubles when complex) are copied in.
    DspVector(double *host, int32_t points, bool complex, bool borrow);
    // Attach to an existing body; null makes a new empty body.
    explicit DspVector(DspVectorBody *body);
    virtual ~DspVector();
    DspVector(const DspVector &) = delete;
    DspVector &operator=(const DspVector &) = delete;

    // ---- transforms (whole record; xStep travels through the record's delta)
    // Complex: dspi_dft forward.  Real: dspi_rdft, then the full spectrum
    // rebuilt (dspi_orecon, odd lengths included).  xStart becomes 0.0;
    // xUnit 1 when it was 0 (time), else 10.  arg is not used.  dsp's status.
    virtual int32_t forwardTransform(int32_t arg = 0);
    // Real vectors only: dspi_rdft (N/2 + 1 bins); arg 0 drops the last bin.
    virtual int32_t forwardRealTransform(int32_t arg = 1);
    // dspi_dft inverse.  arg is not used.
    virtual int32_t inverseComplexTransform(int32_t arg = 0);
    // Complex vectors with flag set: dspi_irdft (even length).  arg unused.
    virtual int32_t inverseRealTransform(bool flag = true, int32_t arg = 0);

    // ---- shape and storage
    // View count when a view is set, else the record's points.
    int32_t size() const;
    int32_t points() const { return body_ ? body_->rec.points : 0; }
    bool isComplex() const { return body_ && body_->rec.complex != 0; }
    int32_t capacity() const { return body_ ? body_->rec.capacity : 0; }
    double *data() { return body_ ? body_->rec.data : nullptr; }
    const double *data() const { return body_ ? body_->rec.data : nullptr; }
    // reshape(points, isComplex(), false).
    void setSize(int32_t points);
    // Negative points count as 0.  Sets the complex flag; gets a new
    // zero-filled block (contents dropped) when the capacity is too small,
    // or when the need is 0 and forceRealloc is set (which releases the
    // block).  Drops the view.  On failure points become 0.
    void reshape(int32_t points, bool complex, bool forceRealloc);
    // Grows the storage for (points, complex) when too small, keeping the
    // contents with keep; the shape stays.  Returns success.
    bool reserve(int32_t points, bool complex, bool keep);

    // Names the body in the allocation table (at most 13 characters), listing
    // an owned body first when it is not yet; the entry index, or -1 when the
    // body is not listed (table full, or a borrowed host array).
    int setTag(const char *tag);
    // The body's tag, "" when unlisted.
    const char *tag() const;

    // ---- views and axes
    // Negative start or count gives an empty view at 0; mode 0 picks 2 or 1.
    void setView(int32_t start, int32_t count, int32_t mode = 0);
    void dropView();
    bool hasView() const { return viewMode_ != kViewNone; }
    int32_t viewMode() const { return viewMode_; }
    int32_t viewStart() const { return viewStart_; }
    int32_t viewCount() const { return viewCount_; }
    void setAxisX(int32_t unit, double start, double step);
    void setAxisY(int32_t unit, double offset, double scale);
    // xStart + i * xStep.
    double x(int32_t i) const;
    // The metadata block (default metadata for a handle without a body).
    const VectorMeta &meta() const;
    VectorMeta &meta();
    DspVectorBody *body() const { return body_; }

    // ---- element-wise operations through the views
    // Without a view on this handle: reshape to other's size (complex when
    // other's view is of kind 2, or other is complex without a view), copy
    // the metadata and set xStart to other's x at its view start.  Then copy
    // view to view, the shorter count winning: equal kinds straight, a real
    // source (kind 1) into the real or imaginary parts of a complex target
    // (kinds 3, 4), and real or imaginary parts (kinds 3, 4) into real points
    // (kind 1).  Other combinations copy nothing.
    void assign(DspVector &other);
    // Every element = value (complex points: value + 0i).
    void fill(double value);
    // Element by element, only when both views have the same kind.
    void add(DspVector &other);
    void subtract(DspVector &other);
    // A real handle without a view first becomes complex when other is
    // complex; then complex x complex is the complex product, complex x real
    // scales both parts, real x real multiplies; other pairings do nothing.
    void multiply(DspVector &other);
    // + value (complex points: to the real part).
    void offset(double value);
    void subtract(double value) { offset(-value); }
    // x value (complex points: both parts).
    void scale(double value);
    // x 1/value unless value is 0 or 1.
    void divideBy(double value);
    // dspb_div of this record by other's, into this record (whole records).
    int32_t divide(DspVector &other);
    // Host doubles into the view: one per point for kinds 1, 3, 4, re/im
    // pairs for kind 2.  A null array copies nothing.
    void copyFromHost(const double *array);
    // Extremes and their first indices.  Real values are compared as they
    // are, or by absolute value with useMagnitude; complex points always by
    // re^2 + im^2, giving magnitudes.  Starts from +-largest double.
    MinMax minMax(bool useMagnitude);
    // Sum / count (complex: sum of every part / (2 count)); 0.0 when empty.
    double mean();

    // ---- whole-record conversions
    // Complex -> real sqrt(re^2 + im^2).
    void magnitude();
    // Complex -> real re^2 + im^2, real -> x^2; yScale squared.
    void magnitudeSquared();
    // Real only: each value and yScale square-rooted.
    void squareRoot();
    // Complex -> real, keeping the real parts.
    void realPart();
    // Imaginary parts negated (complex only).
    void negateImaginary();
    // Through the view, real-valued views only (kinds 1, 3, 4):
    // y = mult * log(max(x, floor)) / log(base) + offset; returns the largest
    // y (-largest double when nothing was converted).
    double toDecibels(double mult, double base, double offset, double floor);
    // Through the view, real-valued views only: y = base^(x / div); div 0
    // counts as 1.
    void fromDecibels(double div, double base);
    // dspi_rtoc: a real vector becomes complex with imaginary parts 0.
    int32_t toComplex();
    // Makes the vector complex and multiplies point n by e^(j 2pi freq n)
    // (freq in cycles per point).
    void mixDown(double freq);
    // Even length: the halves are exchanged; odd length N: rotated so that
    // point 0 lands at (N - 1) / 2.  xStart becomes -floor(N/2) * xStep when
    // it was 0.0, else 0.0.
    void swapHalves();
    // Only when shorter than points.  Mode 0: zeros added equally before and
    // after (an odd surplus puts the extra zero after); mode 2: dspi_zpad to
    // points (zeros after).  Other modes do nothing.
    void padCentered(int32_t points, int32_t mode);

    // ---- fused passes of the spectrum path (other is not changed)
    // This vector becomes the transform input of other's samples in one
    // pass: what other.negateImaginary() (with conjugate), other.multiply(
    // window) (a real window, or null for none), other.padCentered(padTo, 0)
    // and other.swapHalves() would leave in other, with other's metadata.
    void loadTransformInput(DspVector &other, DspVector *window, bool conjugate, int32_t padTo);
    // This vector becomes the power of count points of other from start,
    // other read as other.swapHalves() would leave it when halvesSwapped:
    // what other.setView(start, count), assign(other), magnitudeSquared()
    // and divideBy(yScale) (unless yScale is 0) would leave here.
    void assignPower(DspVector &other, int32_t start, int32_t count, bool halvesSwapped);

    // ---- raw access for the engine's own kernels
    // The view the next operation works on; a one-shot view is dropped.
    StridedView takeView();
    // The view as it stands, without consuming it.
    StridedView peekView() const;
    // Drops a one-shot view without using it.
    void consumeView();

    NamedObject identity;

  protected:
    DspVectorBody *body_ = nullptr;
    int32_t viewMode_ = kViewNone;
    int32_t viewStart_ = 0;
    int32_t viewCount_ = 0;
    uint8_t viewOneShot_ = 0;

  private:
    void attachNewBody();
    void takeOverView(DspVector &other);
    void copyValues(const StridedView &dst, const StridedView &src);
};

}  // namespace corvane

#endif
