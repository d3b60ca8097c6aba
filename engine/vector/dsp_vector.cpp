/*
 * Implements a vector handle: a shared, reference-counted body holds the samples and axis data,
 * and the handle adds an optional view of part of them. Element-wise operations take the view
 * first, which drops a one-shot view, so it serves one operation; whole-record conversions and
 * transforms discard it and work on the full block. Complex points lie as re/im pairs in the same
 * block of doubles that real points use. A handle whose body could not be allocated stays usable
 * but empty, which is why methods test body_ before touching the record. Transforms run through
 * withRecord and return its status.
 */
#include "engine/vector/dsp_vector.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/vector/alloc_table.h"

namespace corvane {
namespace {

const VectorMeta kDefaultMeta{};
constexpr double kTwoPi = 6.283185307179586476925286766559;

// Complex points of a view as (re, im) references.
inline double &re(const StridedView &v, int32_t i) { return v.p[2 * static_cast<int64_t>(i)]; }
inline double &im(const StridedView &v, int32_t i) { return v.p[2 * static_cast<int64_t>(i) + 1]; }

// Rotates the elements of a block left by k elements of width w doubles.
void rotateLeft(double *p, int64_t n, int64_t k, int64_t w) {
    // The n test comes first, so k % n is never evaluated with n equal to 0.
    if (n <= 1 || k % n == 0) return;
    std::rotate(p, p + (k % n) * w, p + n * w);
}

// Element by element over two views of the same kind (complex points: both
// parts), the shorter count winning.
template <class Op>
void combineSameKind(DspVector &self, DspVector &other, Op op) {
    // Both views are taken before the kinds are compared, so one-shot views are spent even when
    // the kinds differ and nothing is combined.
    const StridedView b = other.takeView();
    const StridedView a = self.takeView();
    if (a.kind != b.kind) return;
    const StridedView fa = a.flat(), fb = b.flat();
    forEach4(std::min(fa.count, fb.count), [&](int32_t i) { op(fa.at(i), fb.at(i)); });
}

// Points i0 .. i1 - 1 of a block (complex: re/im pairs, the imaginary parts
// negated with kConjugate) to dst, those below `windowed` multiplied by the
// real window w.
template <bool kComplex, bool kConjugate>
void windowedCopy(const double *in, const StridedView &w, int32_t windowed, int32_t i0, int32_t i1, double *dst) {
    constexpr int64_t kWidth = kComplex ? 2 : 1;
    // Clamps the end of the windowed stretch into i0 .. i1. With windowed = 100, a call for 0 ..
    // 64 multiplies every point, one for 64 .. 128 multiplies up to 99 and copies the rest, and
    // one for 120 .. 128 only copies.
    const int32_t iw = std::max(i0, std::min(windowed, i1));
    const int64_t ws = w.stride();
    // The window is indexed by i but the target by i - i0, so a block copied in two pieces
    // continues through the window instead of restarting it.
    for (int32_t i = i0; i < iw; ++i) {
        const double *x = in + kWidth * i;
        double *d = dst + kWidth * (i - i0);
        const double wi = w.p[i * ws];
        d[0] = x[0] * wi;
        if (kComplex) d[1] = (kConjugate ? -x[1] : x[1]) * wi;
    }
    for (int32_t i = iw; i < i1; ++i) {
        const double *x = in + kWidth * i;
        double *d = dst + kWidth * (i - i0);
        d[0] = x[0];
        if (kComplex) d[1] = kConjugate ? -x[1] : x[1];
    }
}

}  // namespace

// ---- construction -----------------------------------------------------------

void DspVector::attachNewBody() {
    // An allocation failure leaves body_ null and is only counted, not thrown. The retain makes
    // this handle a holder, matched by the release in the destructor.
    body_ = new (std::nothrow) DspVectorBody();
    if (body_)
        body_->retain();
    else
        AllocTable::instance().countFailure();
}

DspVector::DspVector(int32_t points, bool complex) : identity("DspVector") {
    attachNewBody();
    reshape(points, complex, false);
}

DspVector::DspVector(DspVector &other, bool share) : identity("DspVector") {
    // Sharing makes both handles see the same samples and axes, so a change through one shows in
    // the other. Without sharing, or when the source has no body, this handle gets a body of its
    // own.
    if (share && other.body_) {
        body_ = other.body_;
        body_->retain();
    } else {
        attachNewBody();
        if (body_ && other.body_) {
            const dsp_vec &src = other.body_->rec;
            body_->meta = other.body_->meta;
            body_->rec.delta = src.delta;
            reshape(src.points, src.complex != 0, false);
            // Limits the copy to what the new shape needs and what the source really holds, so
            // neither block is overrun if the point count and the capacity disagree.
            const int64_t n = std::min<int64_t>(body_->need(), src.capacity > 0 ? src.capacity : 0);
            if (n > 0 && src.data && body_->rec.data)
                std::memcpy(body_->rec.data, src.data, static_cast<std::size_t>(n) * sizeof(double));
        }
    }
    takeOverView(other);
}

DspVector::DspVector(double *host, int32_t points, bool complex, bool borrow) : identity("DspVector") {
    attachNewBody();
    if (!body_) return;
    if (borrow) {
        body_->borrowHost(host, points, complex);
        return;
    }
    reshape(points, complex, false);
    const int64_t n = body_->need();
    if (host && n > 0 && body_->rec.data)
        std::memcpy(body_->rec.data, host, static_cast<std::size_t>(n) * sizeof(double));
}

DspVector::DspVector(DspVectorBody *body) : identity("DspVector") {
    if (body) {
        body_ = body;
        // Takes a reference of its own; the one the caller holds is not consumed.
        body_->retain();
    } else {
        attachNewBody();
    }
}

DspVector::~DspVector() {
    if (body_) body_->release();
}

void DspVector::takeOverView(DspVector &other) {
    viewMode_ = other.viewMode_;
    viewStart_ = other.viewStart_;
    viewCount_ = other.viewCount_;
    viewOneShot_ = other.viewOneShot_;
    // A one-shot view moves to the new handle instead of being duplicated, so it is still used
    // only once; a lasting view stays on both.
    if (other.viewOneShot_) other.dropView();
}

// ---- shape, storage, tags -------------------------------------------------

int32_t DspVector::size() const { return hasView() ? viewCount_ : points(); }

void DspVector::setSize(int32_t points) { reshape(points, isComplex(), false); }

void DspVector::reshape(int32_t points, bool complex, bool forceRealloc) {
    dropView();
    if (!body_) return;
    if (points < 0) points = 0;
    dsp_vec &r = body_->rec;
    r.complex = complex ? 1 : 0;
    const int64_t want = static_cast<int64_t>(points) * (complex ? 2 : 1);
    // Storage only grows: with a capacity of 256 doubles, 120 complex points (240) reuse the
    // block, while 130 (260) reallocate it. The samples are neither cleared nor converted, so the
    // caller must fill them. A request for zero points touches the storage only with forceRealloc.
    if (want > r.capacity || (want == 0 && forceRealloc)) {
        // Zeroed first, so a failed reallocation leaves an empty record instead of a count its
        // storage cannot back. Callers detect the failure by comparing points() with what they
        // asked for.
        r.points = 0;
        if (!body_->reallocate(want, false)) return;
    }
    r.points = points;
}

bool DspVector::reserve(int32_t points, bool complex, bool keep) {
    return body_ && body_->reserve(points, complex, keep);
}

// A vector is usually named when it is made, before its first allocation:
// naming lists an owned body, so its name is in the table when storage
// arrives.  A borrowed body stays out (its storage is the host's).
int DspVector::setTag(const char *tag) {
    if (!body_) return -1;
    if (!body_->borrowed()) AllocTable::instance().enter(body_);
    return AllocTable::instance().setTag(body_, tag);
}

const char *DspVector::tag() const { return AllocTable::instance().tagOf(body_); }

// ---- views and axes -------------------------------------------------------

void DspVector::setView(int32_t start, int32_t count, int32_t mode) {
    // Storing kViewNone would mean that no view is set, so the mode is derived from the record
    // instead.
    if (mode == kViewNone) mode = isComplex() ? kViewComplex : kViewReal;
    // A negative start or count gives an empty view, not the whole record, so the next operation
    // touches nothing.
    if (start < 0 || count < 0) start = count = 0;
    viewMode_ = mode;
    viewStart_ = start;
    viewCount_ = count;
    viewOneShot_ = 1;
}

void DspVector::dropView() {
    viewMode_ = kViewNone;
    viewStart_ = 0;
    viewCount_ = 0;
    viewOneShot_ = 0;
}

// Leaves the view in place, unlike takeView; without a view the result covers the whole record in
// its own kind.
StridedView DspVector::peekView() const {
    if (!body_) return StridedView{};
    const dsp_vec &r = body_->rec;
    if (hasView()) return makeView(r.data, r.capacity, viewMode_, viewStart_, viewCount_);
    return makeView(r.data, r.capacity, r.complex ? kViewComplex : kViewReal, 0, r.points);
}

StridedView DspVector::takeView() {
    const StridedView v = peekView();
    consumeView();
    return v;
}

void DspVector::consumeView() {
    if (viewOneShot_) dropView();
}

void DspVector::setAxisX(int32_t unit, double start, double step) {
    if (!body_) return;
    body_->meta.xUnit = unit;
    body_->meta.xStart = start;
    body_->meta.xStep = step;
}

void DspVector::setAxisY(int32_t unit, double offset, double scale) {
    if (!body_) return;
    body_->meta.yUnit = unit;
    body_->meta.yOffset = offset;
    body_->meta.yScale = scale;
}

// The index counts from the first point of the record, whatever view is set.
double DspVector::x(int32_t i) const { return meta().xStart + i * meta().xStep; }

const VectorMeta &DspVector::meta() const { return body_ ? body_->meta : kDefaultMeta; }

VectorMeta &DspVector::meta() {
    // A handle without a body has nothing to describe; writes go to a
    // throw-away block.
    static VectorMeta orphan;
    if (body_) return body_->meta;
    // Reset on each call, so values written through one handle without a body are not read back
    // through another.
    orphan = kDefaultMeta;
    return orphan;
}

// ---- element-wise ---------------------------------------------------------

void DspVector::copyValues(const StridedView &dst, const StridedView &src) {
    const int32_t n = std::min(dst.count, src.count);
    if (n <= 0) return;
    // Equal kinds copy directly, and a real block may go into or come from one part of complex
    // points. Other pairings, such as real to whole complex points, copy nothing.
    const bool straight = dst.kind == src.kind;
    const bool realIntoPart = src.kind == kViewReal && (dst.kind == kViewRealParts || dst.kind == kViewImagParts);
    const bool partIntoReal = dst.kind == kViewReal && (src.kind == kViewRealParts || src.kind == kViewImagParts);
    if (straight && (dst.kind == kViewReal || dst.kind == kViewComplex)) {
        // Contiguous on both sides; the blocks may overlap (shared body).
        std::memmove(dst.p, src.p, static_cast<std::size_t>(n) * dst.stride() * sizeof(double));
    } else if (straight || realIntoPart || partIntoReal) {
        // Element by element; a forward walk is right for a shared body too,
        // except when the target starts after the source, where it walks back.
        if (dst.p > src.p)
            for (int32_t i = n - 1; i >= 0; --i) dst.at(i) = src.at(i);
        else
            forEach4(n, [&](int32_t i) { dst.at(i) = src.at(i); });
    }
}

void DspVector::assign(DspVector &other) {
    if (!body_) {
        other.consumeView();
        return;
    }
    // Without a view of its own the target takes over the shape and axes of the source; with one,
    // it keeps both and only the viewed elements are written.
    if (!hasView() && other.body_) {
        const bool otherComplex = other.hasView() ? other.viewMode_ == kViewComplex : other.isComplex();
        const VectorMeta m = other.body_->meta;
        // The axis starts at the first viewed point: with xStart 0, xStep 10 and a view from point
        // 5, the copy starts at 50.
        const double start = m.xStart + (other.hasView() ? other.viewStart_ : 0) * m.xStep;
        // A shared body is not reshaped, since that would alter the source before it is read.
        if (other.body_ != body_) reshape(other.size(), otherComplex, false);
        body_->meta = m;
        body_->meta.xStart = start;
    }
    // Taken only now because the size, kind and start above still depend on the source's view.
    const StridedView src = other.takeView();
    const StridedView dst = takeView();
    copyValues(dst, src);
}

void DspVector::fill(double value) {
    const StridedView v = takeView();
    // Complex points become value + 0i, so the imaginary parts are cleared as well.
    if (v.kind == kViewComplex)
        forEach4(v.count, [&](int32_t i) {
            re(v, i) = value;
            im(v, i) = 0.0;
        });
    else
        forEach4(v.count, [&](int32_t i) { v.at(i) = value; });
}

void DspVector::add(DspVector &other) {
    combineSameKind(*this, other, [](double &x, double y) { x += y; });
}

void DspVector::subtract(DspVector &other) {
    combineSameKind(*this, other, [](double &x, double y) { x -= y; });
}

void DspVector::multiply(DspVector &other) {
    // A real record needs room for imaginary parts before a complex factor can be applied. A
    // target with a real view is not converted, and multiplying that by complex points matches no
    // branch below and changes nothing.
    if (!hasView() && !isComplex() && other.peekView().kind == kViewComplex) toComplex();
    const StridedView b = other.takeView();
    const StridedView a = takeView();
    const int32_t n = std::min(a.count, b.count);
    if (a.kind == kViewComplex && b.kind == kViewComplex) {
        forEach4(n, [&](int32_t i) {
            // All four parts are read before either is written, because both views may cover the
            // same samples, as when a vector is squared.
            const double ar = re(a, i), ai = im(a, i), br = re(b, i), bi = im(b, i);
            re(a, i) = ar * br - ai * bi;
            im(a, i) = ar * bi + ai * br;
        });
    } else if (a.kind == kViewComplex) {
        forEach4(n, [&](int32_t i) {
            re(a, i) *= b.at(i);
            im(a, i) *= b.at(i);
        });
    } else if (b.kind != kViewComplex) {
        forEach4(n, [&](int32_t i) { a.at(i) *= b.at(i); });
    }
}

void DspVector::offset(double value) {
    const StridedView v = takeView();
    // A real constant shifts only the real parts of complex points.
    if (v.kind == kViewComplex)
        forEach4(v.count, [&](int32_t i) { re(v, i) += value; });
    else
        forEach4(v.count, [&](int32_t i) { v.at(i) += value; });
}

void DspVector::scale(double value) {
    // Complex points: both parts.
    const StridedView v = takeView().flat();
    forEach4(v.count, [&](int32_t i) { v.at(i) *= value; });
}

void DspVector::divideBy(double value) {
    // Dividing by 0 leaves the values as they are; the view is still used up, just as scale would
    // do.
    if (value == 0.0 || value == 1.0) {
        consumeView();
        return;
    }
    scale(1.0 / value);
}

// Works on whole records, so views on either side are discarded. A missing body gives -1.
int32_t DspVector::divide(DspVector &other) {
    other.consumeView();
    consumeView();
    if (!body_ || !other.body_) return -1;
    // With a shared body one record serves as both operands and as the result.
    if (other.body_ == body_) return body_->withRecord(false, [](dsp_vec *r) { return dspb_div(r, r, r); });
    const dsp_vec b = other.body_->operand();
    return body_->withRecord(false, [&](dsp_vec *r) { return dspb_div(r, &b, r); });
}

// The array must hold one double per flat element: for complex points, two per point with re and
// im interleaved.
void DspVector::copyFromHost(const double *array) {
    const StridedView v = takeView().flat();
    if (!array || v.count <= 0) return;
    if (v.stride() == 1)
        std::memmove(v.p, array,
                     static_cast<std::size_t>(v.count) * sizeof(double));  // a borrowed host array may be the source
    else
        forEach4(v.count, [&](int32_t i) { v.at(i) = array[i]; });
}

MinMax DspVector::minMax(bool useMagnitude) {
    const StridedView v = takeView();
    // An index of -1 tells the caller that no comparable value was found, because the view was
    // empty or held only NaN.
    MinMax r{DBL_MAX, -DBL_MAX, -1, -1};
    const bool complexPoints = v.kind == kViewComplex;
    for (int32_t i = 0; i < v.count; ++i) {
        double x;
        // Complex points are compared by squared magnitude, which has the same order, so the
        // square root is taken only for the two results.
        if (complexPoints)
            x = re(v, i) * re(v, i) + im(v, i) * im(v, i);
        else
            x = useMagnitude ? std::fabs(v.at(i)) : v.at(i);
        if (std::isnan(x)) continue;  // never an extreme
        // The index test accepts the first value whatever it is, even an infinity beyond the
        // starting limits. The strict comparison keeps the first of equal extremes.
        if (r.minIndex < 0 || x < r.min) {
            r.min = x;
            r.minIndex = i;
        }
        if (r.maxIndex < 0 || x > r.max) {
            r.max = x;
            r.maxIndex = i;
        }
    }
    if (complexPoints) {
        // The index guards keep the square root away from the starting values; that of -DBL_MAX
        // would be NaN.
        if (r.minIndex >= 0) r.min = std::sqrt(r.min);
        if (r.maxIndex >= 0) r.max = std::sqrt(r.max);
    }
    return r;
}

double DspVector::mean() {
    // Complex points: every part, 2 count doubles.
    const StridedView v = takeView().flat();
    if (v.count <= 0) return 0.0;
    double sum = 0.0;
    for (int32_t i = 0; i < v.count; ++i) sum += v.at(i);
    // The divisor counts doubles, so the single complex point 3 + 4i gives 3.5.
    return sum / v.count;
}

// ---- whole-record conversions ---------------------------------------------

void DspVector::magnitude() {
    consumeView();
    if (!body_ || !isComplex()) return;
    dsp_vec &r = body_->rec;
    const int32_t n = std::min<int64_t>(r.points, r.capacity / 2);
    // Works in place because point i is written at i and read from 2i and 2i + 1; the write never
    // reaches a pair still to be read.
    for (int32_t i = 0; i < n; ++i) r.data[i] = std::hypot(r.data[2 * i], r.data[2 * i + 1]);
    r.points = n;
    r.complex = 0;
}

void DspVector::magnitudeSquared() {
    consumeView();
    if (!body_) return;
    dsp_vec &r = body_->rec;
    if (r.complex) {
        const int32_t n = std::min<int64_t>(r.points, r.capacity / 2);
        for (int32_t i = 0; i < n; ++i) {
            const double a = r.data[2 * i], b = r.data[2 * i + 1];
            r.data[i] = a * a + b * b;
        }
        r.points = n;
        r.complex = 0;
    } else {
        const StridedView v = peekView();
        forEach4(v.count, [&](int32_t i) { v.at(i) *= v.at(i); });
    }
    // The vertical scale is squared along with the values, and squareRoot takes its root again: a
    // scale of 3 becomes 9 and then 3.
    body_->meta.yScale *= body_->meta.yScale;
}

void DspVector::squareRoot() {
    consumeView();
    // Complex records are left alone; a negative real value becomes NaN.
    if (!body_ || isComplex()) return;
    const StridedView v = peekView();
    forEach4(v.count, [&](int32_t i) { v.at(i) = std::sqrt(v.at(i)); });
    body_->meta.yScale = std::sqrt(body_->meta.yScale);
}

void DspVector::realPart() {
    consumeView();
    if (!body_ || !isComplex()) return;
    dsp_vec &r = body_->rec;
    const int32_t n = std::min<int64_t>(r.points, r.capacity / 2);
    // Safe in place for the same reason as in magnitude: the read position is never behind the
    // write position.
    for (int32_t i = 0; i < n; ++i) r.data[i] = r.data[2 * i];
    r.points = n;
    r.complex = 0;
}

void DspVector::negateImaginary() {
    consumeView();
    if (!body_ || !isComplex()) return;
    const StridedView v = peekView();
    forEach4(v.count, [&](int32_t i) { im(v, i) = -im(v, i); });
}

// Each value becomes mult * log_base(max(value, floor)) + offset, and the largest result is
// returned. With mult 10, base 10, offset 0 and floor 1e-20, 100 gives 20 and 0 gives -200. The
// floor must be positive to keep zeros finite. A NaN passes through std::max unchanged and is
// ignored in the search for the largest.
double DspVector::toDecibels(double mult, double base, double offset, double floor) {
    const StridedView v = takeView();
    double top = -DBL_MAX;
    // Complex points are not converted; -DBL_MAX is also the result for an empty view.
    if (!v.realValued()) return top;
    const double lb = std::log(base);
    // Separate passes with the same arithmetic: the logarithms first, then
    // the scaling, whose divisions no longer wait on each call in turn and
    // run two at a time where the vector unit has room, then the largest.
    forEach4(v.count, [&](int32_t i) { v.at(i) = std::log(std::max(v.at(i), floor)); });
    double *p = v.p;
    const int64_t stride = v.stride();
    for (int64_t i = 0; i < v.count; ++i) p[i * stride] = mult * p[i * stride] / lb + offset;
    for (int32_t i = 0; i < v.count; ++i)
        if (v.at(i) > top) top = v.at(i);
    return top;
}

void DspVector::fromDecibels(double div, double base) {
    const StridedView v = takeView();
    if (!v.realValued()) return;
    // A divisor of 0 is treated as 1. With div 10 and base 10, 20 turns back into 100; an offset
    // added by toDecibels is not removed here.
    if (div == 0.0) div = 1.0;
    forEach4(v.count, [&](int32_t i) { v.at(i) = std::pow(base, v.at(i) / div); });
}

int32_t DspVector::toComplex() {
    consumeView();
    if (!body_) return -1;
    return body_->withRecord(false, [](dsp_vec *r) { return dspi_rtoc(r); });
}

void DspVector::mixDown(double freq) {
    // The rotation needs complex samples, so a real record is converted first and left untouched
    // if that fails.
    if (!isComplex() && toComplex() < 0) return;
    if (!isComplex()) return;
    // Whole turns per sample do not move the signal: only the fraction is
    // kept, so that freq * n cannot overflow (to NaN samples) for a huge
    // frequency.
    if (!(std::fabs(freq) < 1.0)) freq -= std::floor(freq);
    const StridedView v = peekView();
    for (int32_t n = 0; n < v.count; ++n) {
        // The phase is reduced to one turn before scaling, so it stays exact
        // for long records.
        const double turns = freq * n;
        // With freq 0.25 and n = 5 the turns are 1.25, the fraction 0.25 and the phase a quarter
        // turn. The factor is exp(+i * ph), so a positive freq moves the signal up; bringing a
        // tone at f to zero takes freq = -f.
        const double ph = kTwoPi * (turns - std::floor(turns));
        const double c = std::cos(ph), s = std::sin(ph);
        const double a = re(v, n), b = im(v, n);
        re(v, n) = a * c - b * s;
        im(v, n) = a * s + b * c;
    }
}

void DspVector::swapHalves() {
    consumeView();
    if (!body_) return;
    dsp_vec &r = body_->rec;
    const int64_t w = r.complex ? 2 : 1;
    const int64_t n = std::min<int64_t>(r.points, r.capacity / w);
    // Point 0 moves to floor(N/2): a left rotation by ceil(N/2).
    rotateLeft(r.data, n, (n + 1) / 2, w);
    VectorMeta &m = body_->meta;
    // Toggles between an axis starting at 0 and a centred one. Five points with step 1 end up in
    // the order 3, 4, 0, 1, 2, so xStart becomes -2 and old point 0 sits at x = 0.
    m.xStart = m.xStart == 0.0 ? -static_cast<double>(n / 2) * m.xStep : 0.0;
}

void DspVector::padCentered(int32_t points, int32_t mode) {
    consumeView();
    if (!body_) return;
    dsp_vec &r = body_->rec;
    const int32_t n = r.points;
    // Never shortens: a target no longer than the record leaves it as it is.
    if (points <= n) return;
    if (mode == 2) {
        body_->withRecord(true, [&](dsp_vec *rec) { return dspi_zpad(rec, points); });
        return;
    }
    if (mode != 0) return;
    const bool complex = r.complex != 0;
    if (!body_->reserve(points, complex, true)) return;
    const int64_t w = complex ? 2 : 1;
    // When the padding is odd, the extra zero goes behind the samples: 5 points padded to 8 get 1
    // before and 2 after.
    const int64_t before = (static_cast<int64_t>(points) - n) / 2;
    // Read only after reserve, which may move the storage; r refers to the record itself and so
    // sees the new address.
    double *p = r.data;
    // The samples must move before the zeros are written, or the front padding would overwrite the
    // first of them. Source and target can overlap, hence memmove.
    std::memmove(p + before * w, p, static_cast<std::size_t>(n * w) * sizeof(double));
    std::fill(p, p + before * w, 0.0);
    std::fill(p + (before + n) * w, p + static_cast<int64_t>(points) * w, 0.0);
    r.points = points;
}

// ---- fused passes of the spectrum path --------------------------------------

void DspVector::loadTransformInput(DspVector &other, DspVector *window, bool conjugate, int32_t padTo) {
    // Pads, windows and half-swaps the source in a single copy, leaving the source samples
    // unchanged. Its view is dropped, so the whole record is loaded, while a view on the window is
    // honoured.
    other.consumeView();
    const StridedView w = window ? window->takeView() : StridedView{};
    const StridedView src = other.peekView();
    // A shared body is refused because the reshape below could discard or overwrite the source
    // while it is still needed.
    if (!body_ || !other.body_ || other.body_ == body_ || !w.realValued()) return;
    const bool complex = src.kind == kViewComplex;
    const int32_t n = src.count;
    const int32_t total = std::max(n, padTo);
    reshape(total, complex, false);
    if (points() != total) return;

    // Point i of the padded block (i + before) lands at (i + before +
    // floor(total / 2)) mod total after the half swap; the zeros of the
    // padding fill the rest.
    const int64_t wd = complex ? 2 : 1;
    const int64_t before = (static_cast<int64_t>(total) - n) / 2;
    // For 5 points padded to 8, before is 1 and first is 5. Points 0 to 2 go to 5 .. 7, points 3
    // and 4 wrap to 0 and 1, and the gap of 3 zeros starts at 2. The fallback divisor of 1 avoids
    // a modulo by zero for an empty block.
    const int64_t first = (before + total / 2) % (total > 0 ? total : 1);
    // Points beyond the end of a short window are copied unweighted, as are all of them when there
    // is no window.
    const int32_t windowed = std::min(n, w.count);
    double *out = body_->rec.data;
    const int32_t split = static_cast<int32_t>(std::min<int64_t>(n, total - first));
    auto copy = [&](int32_t i0, int32_t i1, double *dst) {
        if (!complex)
            windowedCopy<false, false>(src.p, w, windowed, i0, i1, dst);
        else if (conjugate)
            windowedCopy<true, true>(src.p, w, windowed, i0, i1, dst);
        else
            windowedCopy<true, false>(src.p, w, windowed, i0, i1, dst);
    };
    copy(0, split, out + first * wd);
    copy(split, n, out);
    const int64_t gapStart = (first + n) % (total > 0 ? total : 1);
    const int64_t gap = total - n;
    const int64_t gapSplit = std::min(gap, total - gapStart);
    std::fill(out + gapStart * wd, out + (gapStart + gapSplit) * wd, 0.0);
    std::fill(out, out + (gap - gapSplit) * wd, 0.0);

    VectorMeta &m = body_->meta;
    m = other.body_->meta;
    // The same axis rule as in swapHalves, applied to the padded length.
    m.xStart = m.xStart == 0.0 ? -static_cast<double>(total / 2) * m.xStep : 0.0;
}

// Writes the squared magnitudes of points start .. start + count - 1, counted in swapped order if
// asked, without moving anything in the source. The target becomes a real record of count points.
void DspVector::assignPower(DspVector &other, int32_t start, int32_t count, bool halvesSwapped) {
    other.consumeView();
    if (!body_ || !other.body_ || other.body_ == body_) return;
    if (start < 0 || count < 0) start = count = 0;
    const StridedView src = other.peekView();
    const bool complex = src.kind == kViewComplex;
    const int32_t total = src.count;
    reshape(count, false, false);
    if (points() != count) return;

    VectorMeta &m = body_->meta;
    m = other.body_->meta;
    if (halvesSwapped) m.xStart = m.xStart == 0.0 ? -static_cast<double>(total / 2) * m.xStep : 0.0;
    m.xStart += start * m.xStep;
    m.yScale *= m.yScale;
    const double s = m.yScale;
    // The powers are divided by the squared scale; 0 and 1 are left out, as in divideBy.
    const bool rescale = s != 0.0 && s != 1.0;
    const double inv = rescale ? 1.0 / s : 1.0;
    // Point j of the swapped block is point (j + ceil(total / 2)) mod total.
    const int64_t shift = halvesSwapped ? (static_cast<int64_t>(total) + 1) / 2 : 0;
    double *out = body_->rec.data;
    for (int32_t k = 0; k < count; ++k) {
        const int64_t j = static_cast<int64_t>(start) + k;
        // Points requested past the end of the source read as zero and do not wrap round to its
        // beginning.
        if (j >= total) {
            out[k] = 0.0;
            continue;
        }
        // One subtraction replaces the modulo, since j is below total and shift never exceeds it.
        // With total 5 and shift 3, j = 1 reads point 4 and j = 2 reads point 0.
        const int64_t q = j + shift < total ? j + shift : j + shift - total;
        double p;
        if (complex) {
            const double a = src.p[2 * q], b = src.p[2 * q + 1];
            p = a * a + b * b;
        } else {
            p = src.p[q] * src.p[q];
        }
        out[k] = rescale ? p * inv : p;
    }
}

// ---- transforms -------------------------------------------------------------

int32_t DspVector::forwardTransform(int32_t) {
    consumeView();
    if (!body_) return -1;
    int32_t rc;
    if (isComplex()) {
        rc = body_->withRecord(true, [](dsp_vec *r) { return dspi_dft(r, 0); });
    } else {
        // An odd length rebuilds with the odd mirror, so all N bins come back.
        const int32_t odd = body_->rec.points % 2;
        // The parity is captured beforehand because the half transform changes the record. The
        // full spectrum is rebuilt only if that step returned 0; otherwise its status is passed
        // on.
        rc = body_->withRecord(true, [odd](dsp_vec *r) {
            const int32_t s = dspi_rdft(r);
            return s == 0 ? dspi_orecon(r, odd) : s;
        });
    }
    VectorMeta &m = body_->meta;
    m.xStart = 0.0;
    // A time axis turns into a frequency axis, any other unit into kXOther. The step is not
    // converted, so a caller that needs true frequencies must set it.
    m.xUnit = m.xUnit == kXTime ? kXFrequency : kXOther;
    return rc;
}

int32_t DspVector::forwardRealTransform(int32_t arg) {
    consumeView();
    if (!body_ || isComplex()) return -1;
    const int32_t rc = body_->withRecord(true, [](dsp_vec *r) { return dspi_rdft(r); });
    // With arg 0 the last bin is dropped by lowering the count alone: 5 resulting points become 4,
    // and the storage stays as it is.
    if (rc == 0 && arg == 0 && body_->rec.points > 0) --body_->rec.points;
    return rc;
}

int32_t DspVector::inverseComplexTransform(int32_t) {
    consumeView();
    if (!body_) return -1;
    // Only the direction argument differs from the complex branch of forwardTransform; the axis
    // data is left unchanged.
    return body_->withRecord(true, [](dsp_vec *r) { return dspi_dft(r, 1); });
}

int32_t DspVector::inverseRealTransform(bool flag, int32_t) {
    consumeView();
    // Real records and a false flag are refused with -1 before the samples are touched, though the
    // view has already been used up.
    if (!body_ || !isComplex() || !flag) return -1;
    return body_->withRecord(true, [](dsp_vec *r) { return dspi_irdft(r, 0); });
}

}  // namespace corvane
