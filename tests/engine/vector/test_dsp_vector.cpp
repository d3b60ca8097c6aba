// Engine vector handles: shared and copied bodies, views of every kind and
// their clipping, element-wise operations, whole-record conversions and the
// dsp transforms with their metadata.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "engine/vector/alloc_table.h"
#include "engine/vector/dsp_vector.h"

namespace {

using corvane::DspVector;
using cd = std::complex<double>;

// Tests vector handles that share reference-counted bodies, from construction through views and
// arithmetic to transforms and host arrays. Most tests load samples with the helpers below, run
// one or more operations that change the vector in place, and read the block back as plain
// doubles, where a complex point is a real and imaginary pair. A view set on a handle applies to
// the next operation and is then used up, so the order of setView() and the operation matters.
// Transforms are compared with a direct sum, and the fused spectrum passes with the same work done
// step by step.
std::vector<double> values(const DspVector &v) {
    const int64_t n = static_cast<int64_t>(v.points()) * (v.isComplex() ? 2 : 1);
    return std::vector<double>(v.data(), v.data() + n);
}

// A fresh real vector holding x (the copy constructor is not needed).
void setReal(DspVector &v, const std::vector<double> &x) {
    // The shape must be set first: copyFromHost() receives no length, so the amount copied has to
    // come from the vector itself.
    v.reshape(static_cast<int32_t>(x.size()), false, false);
    v.copyFromHost(x.data());
}

void setComplex(DspVector &v, const std::vector<cd> &x) {
    v.reshape(static_cast<int32_t>(x.size()), true, false);
    for (size_t i = 0; i < x.size(); ++i) {
        v.data()[2 * i] = x[i].real();
        v.data()[2 * i + 1] = x[i].imag();
    }
}

std::vector<cd> complexOf(const DspVector &v) {
    std::vector<cd> out;
    for (int32_t i = 0; i < v.points(); ++i) out.emplace_back(v.data()[2 * i], v.data()[2 * i + 1]);
    return out;
}

// X[k] = (1/N) sum x[n] e^(-j2pi nk/N), the transforms' convention.
std::vector<cd> naiveDft(const std::vector<cd> &x, bool inverse) {
    const size_t n = x.size();
    std::vector<cd> out(n);
    const double sign = inverse ? 1.0 : -1.0;
    for (size_t k = 0; k < n; ++k) {
        cd acc = 0.0;
        // The product i*k is reduced modulo n in integers before it becomes an angle. The phase
        // repeats every n, so the value is the same, but the angle stays below one turn and keeps
        // its precision for larger indices.
        for (size_t i = 0; i < n; ++i) acc += x[i] * std::polar(1.0, sign * 2.0 * M_PI * double(i * k % n) / double(n));
        // The forward sum alone carries the factor 1/N, so a forward transform followed by an
        // inverse one returns the input without further scaling.
        out[k] = inverse ? acc : acc / double(n);
    }
    return out;
}

// The two parts follow different curves and the real part also drifts upwards, so swapped parts, a
// wrong sign or reordered points change the result.
std::vector<cd> ramp(int n) {
    std::vector<cd> x;
    for (int i = 0; i < n; ++i) x.emplace_back(std::sin(0.7 * i) + 0.25 * i, std::cos(1.3 * i) - 0.5);
    return x;
}

// ---- handles and bodies -----------------------------------------------------

TEST(DspVectorHandle, NewVectorIsZeroFilledWithDefaultMetadata) {
    DspVector v(5, true);
    EXPECT_EQ(v.points(), 5);
    EXPECT_TRUE(v.isComplex());
    // Capacity counts doubles, not points: 5 complex points need at least 10.
    EXPECT_GE(v.capacity(), 10);
    for (double d : values(v)) EXPECT_EQ(d, 0.0);
    const auto &m = v.meta();
    EXPECT_EQ(m.xUnit, 10);
    EXPECT_EQ(m.yUnit, 15);
    EXPECT_EQ(m.xStep, 1.0);
    EXPECT_EQ(m.yScale, 1.0);
    EXPECT_EQ(m.carried[3], 51.0);
    EXPECT_EQ(v.body()->refCount, 1);
    EXPECT_EQ(v.body()->precision, 0);
    EXPECT_EQ(v.body()->rec.delta, 1.0);
    EXPECT_STREQ(v.identity.name(), "DspVector");
    EXPECT_EQ(v.identity.level(), 0);
}

TEST(DspVectorHandle, SharedBodySeesWritesAndOutlivesTheFirstHandle) {
    // Created on the heap so that the first handle can be destroyed while b still uses the body.
    // The count falls from 2 to 1 and the samples stay readable.
    auto *a = new DspVector(4, false);
    setReal(*a, {1, 2, 3, 4});
    a->setAxisX(0, 2.0, 0.5);
    DspVector b(*a, true);
    EXPECT_EQ(b.body(), a->body());
    EXPECT_EQ(b.body()->refCount, 2);
    b.data()[1] = 20.0;
    EXPECT_EQ(a->data()[1], 20.0);
    delete a;
    EXPECT_EQ(b.body()->refCount, 1);
    EXPECT_EQ(values(b), (std::vector<double>{1, 20, 3, 4}));
    EXPECT_EQ(b.meta().xStep, 0.5);
}

TEST(DspVectorHandle, CopiedBodyIsIndependentAndCarriesMetadata) {
    DspVector a(3, true);
    setComplex(a, {{1, 2}, {3, 4}, {5, 6}});
    a.setAxisY(3, 1.5, 7.0);
    a.meta().carriedInt = 9;
    // The second argument chooses between sharing (true) and copying (false). A copy gets a body
    // of its own, so the count of a's body stays at 1.
    DspVector b(a, false);
    EXPECT_NE(b.body(), a.body());
    EXPECT_EQ(a.body()->refCount, 1);
    EXPECT_EQ(values(b), values(a));
    EXPECT_TRUE(b.isComplex());
    EXPECT_EQ(b.meta().yUnit, 3);
    EXPECT_EQ(b.meta().yScale, 7.0);
    EXPECT_EQ(b.meta().carriedInt, 9);
    b.data()[0] = -1.0;
    EXPECT_EQ(a.data()[0], 1.0);
}

// Copying a handle changes its source: the pending view moves to the new handle and the old one
// has none left, even though both share one body.
TEST(DspVectorHandle, CopyTakesOverTheOneShotView) {
    DspVector a(6, false);
    a.setView(2, 3);
    DspVector b(a, true);
    EXPECT_FALSE(a.hasView());
    EXPECT_TRUE(b.hasView());
    EXPECT_EQ(b.viewStart(), 2);
    EXPECT_EQ(b.size(), 3);
}

TEST(DspVectorHandle, AttachToExistingOrNewEmptyBody) {
    DspVector a(2, false);
    DspVector b(a.body());
    EXPECT_EQ(a.body()->refCount, 2);
    // The cast picks the constructor that takes a body. Given null, it makes a new empty body
    // instead of leaving the handle without one.
    DspVector c(static_cast<corvane::DspVectorBody *>(nullptr));
    ASSERT_NE(c.body(), nullptr);
    EXPECT_EQ(c.points(), 0);
    EXPECT_EQ(c.body()->refCount, 1);
}

// Follows one block through smaller and larger shapes. Pointer equality shows that storage is
// reused while the need fits the capacity: 50 complex points take the same 100 doubles as 100 real
// ones. A negative count acts as 0 points but keeps the block; it takes the forced flag to release
// it.
TEST(DspVectorHandle, ReshapeKeepsStorageAndOnlyGrows) {
    DspVector v(100, false);
    const double *block = v.data();
    v.setSize(10);
    EXPECT_EQ(v.points(), 10);
    EXPECT_EQ(v.data(), block);
    v.reshape(50, true, false);  // 100 doubles still fit
    EXPECT_EQ(v.data(), block);
    EXPECT_TRUE(v.isComplex());
    v.reshape(-3, false, false);
    EXPECT_EQ(v.points(), 0);
    EXPECT_EQ(v.data(), block);
    v.reshape(0, false, true);  // forced: releases the block
    EXPECT_EQ(v.capacity(), 0);
    EXPECT_EQ(v.data(), nullptr);
    // A view left over from the old shape must not reach the next operation, so reshape() drops
    // it. The fresh block must also arrive zero-filled.
    v.setView(0, 3);
    v.reshape(4, false, false);
    EXPECT_FALSE(v.hasView());
    for (double d : values(v)) EXPECT_EQ(d, 0.0);
}

TEST(DspVectorHandle, ReserveKeepsContentsWhenAsked) {
    DspVector v(3, false);
    setReal(v, {7, 8, 9});
    // The last argument asks for the samples to be carried over into the larger block. Reserving
    // changes capacity, not the number of points.
    ASSERT_TRUE(v.reserve(1000, false, true));
    EXPECT_GE(v.capacity(), 1000);
    EXPECT_EQ(v.points(), 3);
    EXPECT_EQ(values(v), (std::vector<double>{7, 8, 9}));
    ASSERT_TRUE(v.reserve(5000, false, false));
    EXPECT_EQ(v.points(), 3);
}

// ---- views ------------------------------------------------------------------

struct ViewCase {
    const char *what;
    bool complex;
    int32_t start, count, mode;
    // Mode 0 means the vector's own kind and resolves to 1 for real or 2 for complex points. Modes
    // 3 and 4 select the real or imaginary parts of complex points.
    int32_t wantKind, wantCount;
    int64_t wantOffset;  // doubles from the block start; -1: empty view
};

class DspVectorViews : public ::testing::TestWithParam<ViewCase> {};

// A vector of 8 doubles of storage: 8 real or 4 complex points.
TEST_P(DspVectorViews, ViewAddressAndCountClipAtCapacity) {
    const ViewCase c = GetParam();
    DspVector v(c.complex ? 4 : 8, c.complex);
    // The expected counts and offsets are worked out for exactly 8 doubles; with spare capacity
    // the runs past the end would be clipped later.
    ASSERT_EQ(v.capacity(), 8);
    v.setView(c.start, c.count, c.mode);
    const corvane::StridedView s = v.takeView();
    EXPECT_FALSE(v.hasView()) << "a view is used once";
    EXPECT_EQ(s.kind, c.wantKind);
    EXPECT_EQ(s.count, c.wantCount);
    if (c.wantOffset >= 0) {
        EXPECT_EQ(s.p - v.data(), c.wantOffset);
    }
}

// For complex storage the offset is twice the start, plus one for imaginary parts. "imag parts
// past end" starts at point 2, so its offset is 2*2+1 = 5, and of the 9 points asked for, points 2
// and 3 remain.
INSTANTIATE_TEST_SUITE_P(Kinds, DspVectorViews,
                         ::testing::Values(ViewCase{"real points", false, 2, 3, 1, 1, 3, 2},
                                           ViewCase{"mode 0 real", false, 1, 2, 0, 1, 2, 1},
                                           ViewCase{"mode 0 complex", true, 1, 2, 0, 2, 2, 2},
                                           ViewCase{"real parts", true, 1, 3, 3, 3, 3, 2},
                                           ViewCase{"imag parts", true, 1, 3, 4, 4, 3, 3},
                                           ViewCase{"real run past end", false, 5, 10, 1, 1, 3, 5},
                                           ViewCase{"complex run past end", true, 3, 5, 2, 2, 1, 6},
                                           ViewCase{"imag parts past end", true, 2, 9, 4, 4, 2, 5},
                                           ViewCase{"start at capacity", false, 8, 2, 1, 1, 0, -1},
                                           ViewCase{"complex start past capacity", true, 4, 1, 2, 2, 0, -1},
                                           ViewCase{"negative start", false, -2, 3, 1, 1, 0, -1},
                                           ViewCase{"negative count", false, 2, -3, 1, 1, 0, -1}),
                         [](const auto &info) {
                             // The description doubles as the test name, and GoogleTest accepts no
                             // spaces in parameter names, so they become underscores.
                             std::string s = info.param.what;
                             for (char &ch : s) {
                                 if (ch == ' ') ch = '_';
                             }
                             return s;
                         });

TEST(DspVectorViews, NegativeStartActsAsEmptyViewAtZero) {
    DspVector v(4, false);
    v.setView(-1, 2);
    EXPECT_EQ(v.viewStart(), 0);
    EXPECT_EQ(v.size(), 0);
    // The rejected view still counts as a view. If it were treated as absent, this fill would
    // write all four points.
    v.fill(5.0);
    for (double d : values(v)) EXPECT_EQ(d, 0.0);
}

TEST(DspVectorViews, OperationsRespectPartsAndRanges) {
    DspVector v(4, true);
    v.setView(1, 2, 4);
    v.fill(3.0);  // imaginary parts of points 1 and 2
    v.setView(0, 4, 3);
    v.offset(1.0);  // every real part
    // The first fill leaves 3 in the imaginary parts of points 1 and 2; the offset then adds 1 to
    // the four real parts and leaves those 3s alone.
    EXPECT_EQ(values(v), (std::vector<double>{1, 0, 1, 3, 1, 3, 1, 0}));
    v.setView(2, 5, 2);
    v.scale(2.0);  // points 2 and 3 only
    EXPECT_EQ(values(v), (std::vector<double>{1, 0, 1, 3, 2, 6, 2, 0}));
}

// ---- element-wise ----------------------------------------------------------

TEST(DspVectorOps, AssignTakesShapeMetadataAndViewOrigin) {
    DspVector src(6, false);
    setReal(src, {0, 1, 2, 3, 4, 5});
    src.setAxisX(1, 100.0, 10.0);
    src.setView(2, 3);
    // The target starts with the wrong kind and length to show that both come from the source. The
    // x start moves with the view: 100 + 2*10 = 120.
    DspVector dst(1, true);
    dst.assign(src);
    EXPECT_FALSE(dst.isComplex());
    EXPECT_EQ(values(dst), (std::vector<double>{2, 3, 4}));
    EXPECT_EQ(dst.meta().xStart, 120.0);
    EXPECT_EQ(dst.meta().xUnit, 1);
    EXPECT_FALSE(src.hasView());
}

TEST(DspVectorOps, AssignBetweenRealAndComplexParts) {
    DspVector re(3, false);
    setReal(re, {1, 2, 3});
    DspVector z(3, true);
    z.setView(0, 3, 4);
    z.assign(re);  // real points into the imaginary parts
    EXPECT_EQ(values(z), (std::vector<double>{0, 1, 0, 2, 0, 3}));
    DspVector out(0, false);
    z.setView(1, 2, 4);
    out.assign(z);  // imaginary parts into a real vector
    EXPECT_FALSE(out.isComplex());
    EXPECT_EQ(values(out), (std::vector<double>{2, 3}));
    DspVector c(0, false);
    z.setView(0, 3, 2);
    // The view pins the target to real points. Without one, a target takes the kind of its source,
    // as dst does in the test above, and the complex points would be accepted.
    c.setView(0, 3, 1);
    c.assign(z);  // complex points into real points: nothing
    EXPECT_EQ(c.points(), 0);
}

TEST(DspVectorOps, AddSubtractOnlyForEqualKindsShorterWins) {
    DspVector a(4, false), b(3, false);
    setReal(a, {1, 2, 3, 4});
    setReal(b, {10, 20, 30});
    // The sum runs over the shorter length, so the fourth point has no partner and keeps its 4.
    a.add(b);
    EXPECT_EQ(values(a), (std::vector<double>{11, 22, 33, 4}));
    a.subtract(b);
    EXPECT_EQ(values(a), (std::vector<double>{1, 2, 3, 4}));
    DspVector z(4, true);
    z.fill(1.0);
    a.add(z);  // real + complex: nothing
    EXPECT_EQ(values(a), (std::vector<double>{1, 2, 3, 4}));
    a.subtract(2.0);
    EXPECT_EQ(values(a), (std::vector<double>{-1, 0, 1, 2}));
}

TEST(DspVectorOps, MultiplyKinds) {
    DspVector a(2, true), b(2, true);
    setComplex(a, {{1, 2}, {3, -1}});
    setComplex(b, {{0, 1}, {2, 2}});
    // Complex products by hand: (1+2j)*j = -2+j and (3-j)*(2+2j) = 6+6j-2j+2 = 8+4j.
    a.multiply(b);
    EXPECT_EQ(complexOf(a), (std::vector<cd>{{-2, 1}, {8, 4}}));
    DspVector r(2, false);
    setReal(r, {2, -1});
    a.multiply(r);  // complex x real scales both parts
    EXPECT_EQ(complexOf(a), (std::vector<cd>{{-4, 2}, {-8, -4}}));
    DspVector p(2, false);
    setReal(p, {3, 4});
    p.multiply(b);  // a real handle without a view becomes complex first
    ASSERT_TRUE(p.isComplex());
    EXPECT_EQ(complexOf(p), (std::vector<cd>{{0, 3}, {8, 8}}));
    DspVector q(2, false);
    setReal(q, {3, 4});
    // An explicit view of real points prevents the promotion to complex that p went through, so
    // the kinds no longer match and the call changes nothing.
    q.setView(0, 2, 1);
    q.multiply(b);  // real view x complex: nothing
    EXPECT_EQ(values(q), (std::vector<double>{3, 4}));
    q.multiply(r);
    EXPECT_EQ(values(q), (std::vector<double>{6, -4}));
}

TEST(DspVectorOps, DivideByZeroOrOneChangesNothing) {
    DspVector v(3, false);
    setReal(v, {1, -2, 4});
    v.divideBy(0.0);
    v.divideBy(1.0);
    EXPECT_EQ(values(v), (std::vector<double>{1, -2, 4}));
    v.divideBy(4.0);
    EXPECT_EQ(values(v), (std::vector<double>{0.25, -0.5, 1}));
}

// The last pair is 0/0 and must give 0 rather than NaN. The return value 0 means success.
TEST(DspVectorOps, DivideRecordsThroughDsp) {
    DspVector a(3, false), b(3, false);
    setReal(a, {1, 6, 0});
    setReal(b, {2, 3, 0});
    EXPECT_EQ(a.divide(b), 0);
    EXPECT_EQ(values(a), (std::vector<double>{0.5, 2, 0}));
}

// NaN is skipped and ties go to the first index. Signed, -7 occurs at 1 and 4 and index 1 is
// reported. By magnitude, -7, 7 and -7 tie as the largest, so the maximum moves to index 1 while
// the minimum is the 1 at index 5.
TEST(DspVectorOps, MinMaxFirstIndexAndMagnitude) {
    DspVector v(6, false);
    setReal(v, {3, -7, 7, NAN, -7, 1});
    auto m = v.minMax(false);
    EXPECT_EQ(m.min, -7);
    EXPECT_EQ(m.minIndex, 1);
    EXPECT_EQ(m.max, 7);
    EXPECT_EQ(m.maxIndex, 2);
    m = v.minMax(true);
    EXPECT_EQ(m.min, 1);
    EXPECT_EQ(m.minIndex, 5);
    EXPECT_EQ(m.max, 7);
    EXPECT_EQ(m.maxIndex, 1);
    DspVector z(3, true);
    setComplex(z, {{3, 4}, {0, 1}, {-4, 3}});
    m = z.minMax(true);
    EXPECT_DOUBLE_EQ(m.max, 5.0);
    EXPECT_EQ(m.maxIndex, 0);
    EXPECT_DOUBLE_EQ(m.min, 1.0);
    DspVector e(0, false);
    // With no points there is no valid index, so it is -1 and the maximum stays at its lowest
    // starting value. Callers must check the index before using it.
    m = e.minMax(false);
    EXPECT_EQ(m.minIndex, -1);
    EXPECT_EQ(m.max, -DBL_MAX);
}

TEST(DspVectorOps, MeanOfRealAndComplex) {
    DspVector v(4, false);
    setReal(v, {1, 2, 3, 6});
    EXPECT_EQ(v.mean(), 3.0);
    DspVector z(2, true);
    setComplex(z, {{1, 3}, {5, 7}});
    // A complex mean is a single number taken over both parts: (1+3+5+7)/4 = 4.
    EXPECT_EQ(z.mean(), 4.0);
    DspVector e(0, false);
    EXPECT_EQ(e.mean(), 0.0);
}

TEST(DspVectorOps, MagnitudeSquaredAndRootCarryScale) {
    DspVector z(2, true);
    setComplex(z, {{3, 4}, {1, -1}});
    z.setAxisY(0, 0.0, 3.0);
    z.magnitudeSquared();
    EXPECT_FALSE(z.isComplex());
    EXPECT_EQ(values(z), (std::vector<double>{25, 2}));
    // The scale factor follows the samples: squaring turns 3 into 9, and the root brings it back
    // to 3.
    EXPECT_EQ(z.meta().yScale, 9.0);
    z.squareRoot();
    EXPECT_DOUBLE_EQ(z.data()[0], 5.0);
    EXPECT_DOUBLE_EQ(z.data()[1], std::sqrt(2.0));
    EXPECT_EQ(z.meta().yScale, 3.0);
    DspVector r(2, false);
    setReal(r, {-3, 2});
    r.magnitudeSquared();
    EXPECT_EQ(values(r), (std::vector<double>{9, 4}));
}

TEST(DspVectorOps, ComplexToRealConversions) {
    DspVector z(2, true);
    setComplex(z, {{3, 4}, {-1, 2}});
    // Both copies must be made before magnitude() runs, because it overwrites the samples of z in
    // place.
    DspVector w(z, false), n(z, false);
    z.magnitude();
    EXPECT_EQ(values(z), (std::vector<double>{5, std::sqrt(5.0)}));
    w.realPart();
    EXPECT_EQ(values(w), (std::vector<double>{3, -1}));
    n.negateImaginary();
    EXPECT_EQ(complexOf(n), (std::vector<cd>{{3, -4}, {-1, -2}}));
}

TEST(DspVectorOps, DecibelsRoundTripWithFloorAndLargest) {
    DspVector v(4, false);
    setReal(v, {1e-3, 1.0, 100.0, 0.0});
    // 100 becomes 10*log10(100) + 5 = 25, which is also the largest result and so the return
    // value. The zero is raised to 1e-10 first, giving -100 + 5 = -95 instead of minus infinity.
    const double top = v.toDecibels(10.0, 10.0, 5.0, 1e-10);
    EXPECT_DOUBLE_EQ(top, 25.0);
    EXPECT_NEAR(v.data()[0], -25.0, 1e-12);
    EXPECT_NEAR(v.data()[3], -95.0, 1e-12);  // floored at 1e-10
    // The inverse conversion knows nothing of the 5 dB added earlier, so it has to be taken off
    // first.
    v.offset(-5.0);
    v.fromDecibels(10.0, 10.0);
    EXPECT_NEAR(v.data()[0], 1e-3, 1e-15);
    EXPECT_NEAR(v.data()[2], 100.0, 1e-12);
    v.fromDecibels(0.0, 2.0);  // div 0 counts as 1
    EXPECT_NEAR(v.data()[1], 2.0, 1e-15);
}

TEST(DspVectorOps, MixDownShiftsAToneToDc) {
    const int n = 64;
    const double f = 5.0 / n;
    DspVector v(n, false);
    for (int i = 0; i < n; ++i) v.data()[i] = std::cos(2 * M_PI * f * i);
    v.mixDown(-f);
    // Mixing multiplies by a complex rotation, so a real vector must turn complex before the
    // shift.
    ASSERT_TRUE(v.isComplex());
    // cos = (e^+ + e^-)/2: after the shift, 0.5 at DC and 0.5 e^(-j2pi 2f n).
    for (int i = 0; i < n; ++i) {
        const cd want = 0.5 + 0.5 * std::polar(1.0, -2 * M_PI * 2 * f * i);
        EXPECT_NEAR(v.data()[2 * i], want.real(), 1e-12);
        EXPECT_NEAR(v.data()[2 * i + 1], want.imag(), 1e-12);
    }
}

// Whole turns per sample do not move a signal: 2.25 turns mix like 0.25,
// and a frequency too large for freq x n (here 7e306, an integer) leaves
// the samples as they are instead of turning them into NaN.
TEST(DspVectorOps, MixDownReducesWholeTurns) {
    const int n = 64;
    DspVector a(n, true), b(n, true), huge(n, true), original(n, true);
    for (DspVector *v : {&a, &b, &huge, &original}) {
        for (int i = 0; i < n; ++i) {
            v->data()[2 * i] = std::cos(0.3 * i);
            v->data()[2 * i + 1] = std::sin(0.3 * i);
        }
    }
    a.mixDown(0.25);
    b.mixDown(2.25);
    huge.mixDown(7e306);
    for (int i = 0; i < 2 * n; ++i) {
        EXPECT_NEAR(b.data()[i], a.data()[i], 1e-12) << i;
        // Exact equality is meant here: 7e306 * 64 is beyond the range of a double, so the whole
        // turns have to be removed before multiplying by the index, which leaves no rotation at
        // all.
        EXPECT_EQ(huge.data()[i], original.data()[i]) << i;
    }
}

struct SwapCase {
    std::vector<double> in, out;
};

class DspVectorSwap : public ::testing::TestWithParam<SwapCase> {};

TEST_P(DspVectorSwap, PointZeroLandsInTheMiddle) {
    const SwapCase c = GetParam();
    DspVector v(0, false);
    setReal(v, c.in);
    v.setAxisX(10, 0.0, 2.0);
    v.swapHalves();
    EXPECT_EQ(values(v), c.out);
    // The axis start moves with the data so that the old point 0 keeps its x value of 0. With 5
    // points it lands at index 5/2 = 2, and the start becomes -2*2.0 = -4.
    EXPECT_EQ(v.meta().xStart, -static_cast<double>(c.in.size() / 2) * 2.0);
    // After the second swap the axis is the only thing checked: its start must be back at 0 for
    // odd lengths as well as even ones.
    v.swapHalves();
    EXPECT_EQ(v.meta().xStart, 0.0);
}

// For odd lengths the front half has one point more: of 5 points, the last 2 move ahead of the
// first 3. A single point stays where it is.
INSTANTIATE_TEST_SUITE_P(Lengths, DspVectorSwap,
                         ::testing::Values(SwapCase{{0, 1, 2, 3}, {2, 3, 0, 1}},
                                           SwapCase{{0, 1, 2, 3, 4}, {3, 4, 0, 1, 2}}, SwapCase{{0, 1, 2}, {2, 0, 1}},
                                           SwapCase{{7}, {7}}));

TEST(DspVectorOps, SwapHalvesMovesComplexPairsWhole) {
    DspVector z(3, true);
    setComplex(z, {{0, 10}, {1, 11}, {2, 12}});
    z.swapHalves();
    EXPECT_EQ(complexOf(z), (std::vector<cd>{{2, 12}, {0, 10}, {1, 11}}));
}

TEST(DspVectorOps, PadCenteredModes) {
    DspVector v(3, false);
    setReal(v, {1, 2, 3});
    v.padCentered(8, 0);  // 5 zeros: 2 before, 3 after
    EXPECT_EQ(values(v), (std::vector<double>{0, 0, 1, 2, 3, 0, 0, 0}));
    v.padCentered(4, 0);  // not shorter: nothing
    EXPECT_EQ(v.points(), 8);
    DspVector z(2, true);
    setComplex(z, {{1, 2}, {3, 4}});
    z.padCentered(4, 0);
    EXPECT_EQ(complexOf(z), (std::vector<cd>{{0, 0}, {1, 2}, {3, 4}, {0, 0}}));
    DspVector w(2, false);
    setReal(w, {5, 6});
    w.setAxisX(0, 0.0, 0.25);
    // Mode 2 appends the zeros at the end, so sample 0 keeps its place; the x step is unchanged by
    // padding. The later call with mode 1 does nothing.
    w.padCentered(5, 2);
    EXPECT_EQ(values(w), (std::vector<double>{5, 6, 0, 0, 0}));
    EXPECT_EQ(w.meta().xStep, 0.25);
    w.padCentered(9, 1);
    EXPECT_EQ(w.points(), 5);
}

TEST(DspVectorOps, PadCenteredClearsStaleStorage) {
    DspVector v(8, false);
    v.fill(9.0);
    // Shrinking leaves six old 9s in the block behind the two live points. Padding has to clear
    // the cells it takes back into use, or they would reappear as samples.
    v.setSize(2);
    v.fill(1.0);
    v.padCentered(6, 0);
    EXPECT_EQ(values(v), (std::vector<double>{0, 0, 1, 1, 0, 0}));
}

// The fused passes of the spectrum path against the operations they stand
// for, run one after the other: the same values bit for bit and the same
// metadata, for odd and even lengths, with and without padding, conjugation,
// a window shorter than the block, and stale storage in the target.
struct FusedCase {
    int32_t points;  // block points
    bool complex;
    // A target below the block length means no padding: 12 points with padTo 7 stay 12.
    int32_t padTo;
    int32_t windowPoints;  // 0: no window
    bool conjugate;
    int32_t start, count;  // bins read back
};

class DspVectorFused : public ::testing::TestWithParam<FusedCase> {};

TEST_P(DspVectorFused, MatchesTheOperationsOneByOne) {
    const FusedCase c = GetParam();
    DspVector block(0, false), window(0, false);
    if (c.complex) {
        setComplex(block, ramp(c.points));
    } else {
        std::vector<double> x;
        for (int32_t i = 0; i < c.points; ++i) x.push_back(std::sin(0.3 * i) + 0.1 * i);
        setReal(block, x);
    }
    // A step and a scale other than 1 make lost or wrongly derived metadata visible in the
    // comparisons below.
    block.setAxisX(0, 0.0, 0.125);
    block.setAxisY(15, 0.5, 3.0);
    std::vector<double> w;
    for (int32_t i = 0; i < c.windowPoints; ++i) w.push_back(0.5 + 0.4 * std::cos(0.2 * i));
    setReal(window, w);
    DspVector *win = c.windowPoints > 0 ? &window : nullptr;

    DspVector fused(64, true);  // stale storage larger than the need
    // -7 would show in any padding cell that the fused pass forgets to write.
    fused.fill(-7.0);
    fused.loadTransformInput(block, win, c.conjugate, c.padTo);

    DspVector steps(block, false);
    if (c.conjugate) steps.negateImaginary();
    if (win) steps.multiply(*win);
    // Padding has to come before the swap. It centres the block in the padded length, and the swap
    // then brings that centre to index 0; the other way round, the zeros would surround an already
    // split block.
    steps.padCentered(c.padTo, 0);
    steps.swapHalves();
    ASSERT_EQ(fused.points(), steps.points());
    ASSERT_EQ(fused.isComplex(), steps.isComplex());
    EXPECT_EQ(values(fused), values(steps));
    EXPECT_EQ(fused.meta().xStart, steps.meta().xStart);
    EXPECT_EQ(fused.meta().yScale, steps.meta().yScale);

    fused.forwardTransform(0);
    steps.forwardTransform(0);
    DspVector power(200, false), expected(0, false);
    power.fill(5.0);
    const bool swapped = fused.isComplex();
    // The flag makes assignPower() pick bins as if the halves had been swapped, without moving the
    // spectrum. The step-by-step path gets the same order by calling swapHalves() first.
    power.assignPower(fused, c.start, c.count, swapped);
    if (swapped) steps.swapHalves();
    steps.setView(c.start, c.count, 0);
    expected.assign(steps);
    expected.magnitudeSquared();
    // The scale is read after squaring, so a scale of 3 divides the power by 9. The fused pass is
    // expected to include this division.
    expected.divideBy(expected.meta().yScale);
    EXPECT_EQ(values(power), values(expected));
    EXPECT_FALSE(power.isComplex());
    EXPECT_EQ(power.meta().xStart, expected.meta().xStart);
    EXPECT_EQ(power.meta().xStep, expected.meta().xStep);
    EXPECT_EQ(power.meta().yScale, expected.meta().yScale);
}

// 91 points padded to 128 get 37 zeros, an odd number that cannot be split evenly. Other rows have
// an odd length without padding, a padding target that is too short, no window, a window shorter
// than the block, and real input.
INSTANTIATE_TEST_SUITE_P(
    Shapes, DspVectorFused,
    ::testing::Values(FusedCase{91, true, 128, 91, false, 39, 51}, FusedCase{91, true, 128, 91, true, 0, 128},
                      FusedCase{10, true, 16, 6, true, 3, 9}, FusedCase{9, true, 9, 9, false, 1, 7},
                      FusedCase{12, true, 7, 12, true, 2, 5}, FusedCase{5, true, 12, 0, false, 0, 12},
                      FusedCase{11, true, 15, 11, false, 4, 6}, FusedCase{20, false, 32, 20, false, 2, 14},
                      FusedCase{7, false, 12, 3, false, 0, 12}));

// ---- transforms -------------------------------------------------------------

class DspVectorTransform : public ::testing::TestWithParam<int> {};

TEST_P(DspVectorTransform, ComplexForwardAndInverseMatchTheSums) {
    const int n = GetParam();
    const auto x = ramp(n);
    DspVector v(0, true);
    setComplex(v, x);
    // A start of 3 shows that the transform resets the axis to 0. The new step is 1/(n*step), so 8
    // points at 1e-6 give 125000, and the inverse must restore 1e-6.
    v.setAxisX(0, 3.0, 1e-6);
    ASSERT_EQ(v.forwardTransform(), 0);
    const auto want = naiveDft(x, false);
    const auto got = complexOf(v);
    ASSERT_EQ(got.size(), want.size());
    for (int k = 0; k < n; ++k) EXPECT_NEAR(std::abs(got[k] - want[k]), 0.0, 1e-12) << k;
    EXPECT_EQ(v.meta().xUnit, 1);
    EXPECT_EQ(v.meta().xStart, 0.0);
    EXPECT_NEAR(v.meta().xStep, 1.0 / (n * 1e-6), 1e-6);
    ASSERT_EQ(v.inverseComplexTransform(), 0);
    const auto back = complexOf(v);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(std::abs(back[i] - x[i]), 0.0, 1e-11) << i;
    EXPECT_NEAR(v.meta().xStep, 1e-6, 1e-18);
}

TEST_P(DspVectorTransform, RealForwardGivesTheFullSpectrum) {
    const int n = GetParam();
    // Real input is expected to give all n complex bins, including the mirrored half, so it is
    // compared with the sum over the same samples with zero imaginary parts.
    std::vector<double> x;
    std::vector<cd> xc;
    for (int i = 0; i < n; ++i) {
        x.push_back(std::sin(0.3 * i) + 0.1 * i * i);
        xc.emplace_back(x.back(), 0.0);
    }
    DspVector v(0, false);
    setReal(v, x);
    v.setAxisX(5, 1.0, 1.0);
    ASSERT_EQ(v.forwardTransform(), 0);
    const auto want = naiveDft(xc, false);
    const auto got = complexOf(v);
    ASSERT_EQ(got.size(), want.size());
    for (int k = 0; k < n; ++k) EXPECT_NEAR(std::abs(got[k] - want[k]), 0.0, 1e-10) << k;
    EXPECT_EQ(v.meta().xUnit, 10) << "units other than time become 10";
    EXPECT_EQ(v.meta().xStart, 0.0);
}

// 8 and 64 are powers of two. 12 and 15 are not, so they take the chirp-z route, with one even and
// one odd length.
INSTANTIATE_TEST_SUITE_P(Lengths, DspVectorTransform, ::testing::Values(8, 12, 15, 64));

TEST(DspVectorTransform, RealTimeVectorBecomesFrequency) {
    DspVector v(16, false);
    v.fill(1.0);
    v.setAxisX(0, 0.5, 0.001);
    v.forwardTransform();
    EXPECT_EQ(v.meta().xUnit, 1);
    EXPECT_EQ(v.meta().xStart, 0.0);
    // With the forward factor 1/N, bin 0 holds the mean of the samples, which is 1 for a vector of
    // ones.
    EXPECT_NEAR(v.data()[0], 1.0, 1e-15);
}

TEST(DspVectorTransform, RealHalfSpectrumAndItsInverse) {
    std::vector<double> x = {1, 3, -2, 0.5, 4, -1, 0, 2};
    DspVector v(0, false);
    setReal(v, x);
    // Argument 1 keeps the bin at half the sample rate, so 8 real points give 8/2 + 1 = 5 bins.
    // The inverse with true uses that bin to get back to (5-1)*2 = 8 points.
    ASSERT_EQ(v.forwardRealTransform(1), 0);
    EXPECT_EQ(v.points(), 5);
    ASSERT_EQ(v.inverseRealTransform(true), 0);
    ASSERT_EQ(v.points(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(v.data()[i], x[i], 1e-12);
    DspVector w(0, false);
    setReal(w, x);
    w.forwardRealTransform(0);
    EXPECT_EQ(w.points(), 4) << "arg 0 drops the last bin";
    EXPECT_EQ(w.inverseRealTransform(false), -1);
    DspVector z(4, true);
    // The real transform refuses complex input with -1 instead of converting it.
    EXPECT_EQ(z.forwardRealTransform(1), -1);
}

TEST(DspVectorTransform, MetadataBlockSurvivesTransforms) {
    DspVector v(32, true);
    v.fill(1.0);
    v.setAxisY(3, 2.0, 4.0);
    v.meta().carried[1] = 8.5;
    v.meta().carriedInt = 3;
    v.forwardTransform();
    v.inverseComplexTransform();
    EXPECT_EQ(v.meta().yUnit, 3);
    EXPECT_EQ(v.meta().yOffset, 2.0);
    EXPECT_EQ(v.meta().yScale, 4.0);
    EXPECT_EQ(v.meta().carried[1], 8.5);
    EXPECT_EQ(v.meta().carriedInt, 3);
}

// ---- host arrays ------------------------------------------------------------

TEST(DspVectorHost, CopiedHostArrayIsIndependent) {
    double host[4] = {1, 2, 3, 4};
    // The length counts points, so 2 complex points read four doubles from the host. The two flags
    // are complex and borrow; without borrowing, the samples are copied.
    DspVector v(host, 2, true, false);
    EXPECT_NE(v.data(), host);
    EXPECT_EQ(values(v), (std::vector<double>{1, 2, 3, 4}));
    v.fill(0.0);
    EXPECT_EQ(host[0], 1.0);
}

TEST(DspVectorHost, BorrowedArrayIsWrittenInPlaceWithinItsLength) {
    // The 99 lies just past the borrowed length as a guard. Scaling gives 2, 4, 6, 8; the view
    // from index 2 asks for 10 points but is cut to 2, so the fill must stop before the guard.
    double host[5] = {1, 2, 3, 4, 99};
    {
        DspVector v(host, 4, false, true);
        EXPECT_EQ(v.body()->ownership(), corvane::kBorrowed);
        EXPECT_EQ(v.capacity(), 4);
        EXPECT_EQ(v.body()->rec.delta, 0.0);
        v.scale(2.0);
        v.setView(2, 10);  // clipped at the host's length
        v.fill(-1.0);
    }
    EXPECT_EQ(std::vector<double>(host, host + 5), (std::vector<double>{2, 4, -1, -1, 99}));
}

// A borrowed body handed to a dsp call that grows the record (the chirp-z
// DFT of a non-power-of-two length needs room for many more samples): the
// samples move into an owned block; the host array is neither freed nor
// resized nor written past its length, and keeps its values.
TEST(DspVectorHost, BorrowedArraySurvivesAGrowingDspCall) {
    std::vector<double> host = {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, -7777};  // 5 complex points + guard
    const std::vector<double> before = host;
    {
        DspVector v(host.data(), 5, true, true);
        ASSERT_EQ(v.forwardTransform(), 0);
        // The transform needed more room than the host array has, so the handle now points at
        // another block. Pointers taken from data() before such a call no longer refer to the
        // vector's samples.
        EXPECT_NE(v.data(), host.data());
        EXPECT_EQ(v.body()->ownership(), corvane::kOwned);
        EXPECT_GE(v.capacity(), 10);
        EXPECT_GE(corvane::AllocTable::instance().find(v.body()), 0) << "an owned block is listed";
        EXPECT_NEAR(v.data()[0], 3.0, 1e-12);  // mean of 1..5
        v.reshape(4096, true, false);          // and grows again from there
    }
    EXPECT_EQ(host, before);
}

TEST(DspVectorHost, BorrowedArrayReshapedLargerGetsAnOwnedBlock) {
    double host[3] = {1, 2, 3};
    {
        DspVector v(host, 3, false, true);
        // Growing a borrowed body copies the samples into an owned block. The fill and conversion
        // that follow write there, which is why the host still holds 1 and 3 after the vector is
        // gone.
        ASSERT_TRUE(v.reserve(10, false, true));
        EXPECT_EQ(v.body()->ownership(), corvane::kOwned);
        EXPECT_EQ(values(v), (std::vector<double>{1, 2, 3}));
        v.fill(0.0);
        v.toComplex();
    }
    EXPECT_EQ(host[0], 1.0);
    EXPECT_EQ(host[2], 3.0);
}

TEST(DspVectorHost, BorrowedRealBecomesComplexWithoutTouchingTheHost) {
    // Three real points need six doubles once they are complex, more than the host has. An
    // in-place conversion would overwrite the -5 behind them, so the conversion has to move to
    // storage of its own.
    std::vector<double> host = {1, 2, 3, -5};
    {
        DspVector v(host.data(), 3, false, true);
        ASSERT_EQ(v.toComplex(), 0);
        EXPECT_TRUE(v.isComplex());
        EXPECT_EQ(complexOf(v), (std::vector<cd>{{1, 0}, {2, 0}, {3, 0}}));
    }
    EXPECT_EQ(host, (std::vector<double>{1, 2, 3, -5}));
}

}  // namespace
