// The append-only result buffer: bounds, clamps, the two read forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/vector/progress_vector.h"

namespace {

using corvane::DspVector;
using corvane::ProgressVector;

// lastIndex() is the position of the newest value, so an empty buffer reports -1 and a full one of
// size 3 reports 2. A refused append leaves both the index and the stored values alone.
TEST(ProgressVector, AppendsUntilTheSizeIsReached) {
    ProgressVector p(3);
    EXPECT_EQ(p.lastIndex(), -1);
    EXPECT_EQ(p.pending(), 0);
    EXPECT_TRUE(p.appendValue(1.0));
    EXPECT_TRUE(p.appendValue(2.0));
    EXPECT_TRUE(p.appendValue(3.0));
    EXPECT_FALSE(p.appendValue(4.0));
    EXPECT_EQ(p.lastIndex(), 2);
    EXPECT_EQ(p.data()[2], 3.0);
    p.resetProgress();
    EXPECT_EQ(p.lastIndex(), -1);
    EXPECT_EQ(p.readIndex(), 0);
    // After the reset the buffer that was full accepts values again, starting over at slot 0.
    EXPECT_TRUE(p.appendValue(9.0));
    EXPECT_EQ(p.data()[0], 9.0);
}

// One input and the value expected in storage under clamps of -500 and 500.
struct ClampCase {
    double in, want;
};

class ProgressClamp : public ::testing::TestWithParam<ClampCase> {};

// With clamps set, out-of-range values and NaN become the nearer clamp (NaN
// the low one): a "no value" marker must not read as a full-scale signal.
TEST_P(ProgressClamp, StoredValueIsClampedFinite) {
    ProgressVector p(2, -500.0, 500.0);
    ASSERT_TRUE(p.appendValue(GetParam().in));
    EXPECT_EQ(p.data()[0], GetParam().want);
}

// Values equal to a clamp pass unchanged, and each infinity goes to the clamp on its own side. NaN
// needs its own case because it compares false with both clamps.
INSTANTIATE_TEST_SUITE_P(Values, ProgressClamp,
                         ::testing::Values(ClampCase{-20.0, -20.0}, ClampCase{500.0, 500.0}, ClampCase{-500.0, -500.0},
                                           ClampCase{600.0, 500.0}, ClampCase{-9876.54321, -500.0},
                                           ClampCase{-99999.9, -500.0}, ClampCase{NAN, -500.0},
                                           ClampCase{INFINITY, 500.0}, ClampCase{-INFINITY, -500.0}));

TEST(ProgressVector, WithoutClampsValuesPassUnchanged) {
    ProgressVector p(2);
    p.appendValue(-9876.54321);
    p.appendValue(1e300);
    EXPECT_EQ(p.data()[0], -9876.54321);
    EXPECT_EQ(p.data()[1], 1e300);
}

// The result says whether the whole source fitted, not whether anything was stored. The first call
// stores 0.5, 7.0 cut to 1.0 and NaN as -1.0; the second finds one free slot, stores 0.5 there and
// returns false.
TEST(ProgressVector, AppendFromTakesWhatFitsAndClamps) {
    ProgressVector p(4, -1.0, 1.0);
    DspVector src(3, false);
    src.data()[0] = 0.5;
    src.data()[1] = 7.0;
    src.data()[2] = NAN;
    EXPECT_TRUE(p.appendFrom(src));
    EXPECT_EQ(p.lastIndex(), 2);
    EXPECT_FALSE(p.appendFrom(src)) << "only one more fits";
    EXPECT_EQ(p.lastIndex(), 3);
    EXPECT_EQ((std::vector<double>(p.data(), p.data() + 4)), (std::vector<double>{0.5, 1.0, -1.0, 0.5}));
    ProgressVector q(4);
    DspVector z(2, true);
    EXPECT_FALSE(q.appendFrom(z)) << "complex points are not values";
    EXPECT_EQ(q.lastIndex(), -1);
    // The view makes the source deliver imaginary parts as real values. data()[1] is the imaginary
    // half of point 0, so it arrives as the first value of q.
    z.setView(0, 2, 4);
    z.data()[1] = 3.0;
    EXPECT_TRUE(q.appendFrom(z)) << "imaginary parts are";
    EXPECT_EQ(q.data()[0], 3.0);
}

// New values are written at the index they have in the buffer, not at the start of the
// destination. A caller can therefore keep one full-size array across reads, and each call fills
// in only what was added since the last one.
TEST(ProgressVector, FloatReadCopiesNewValuesAtTheirPositions) {
    ProgressVector p(8);
    for (double v : {1.0, 2.0, 3.0}) p.appendValue(v);
    std::vector<float> out(8, -1.0f);
    EXPECT_EQ(p.readNew(out.data()), 3);
    EXPECT_EQ(p.readIndex(), 3);
    EXPECT_EQ(p.readNew(out.data()), 0);
    p.appendValue(4.0);
    p.appendValue(5.0);
    // A fresh array shows which slots the second read touches: 3 and 4 only, with the rest left at
    // -1.
    std::vector<float> next(8, -1.0f);
    EXPECT_EQ(p.readNew(next.data()), 2);
    EXPECT_EQ(next, (std::vector<float>{-1, -1, -1, 4, 5, -1, -1, -1}));
    EXPECT_EQ(p.readNew(static_cast<float *>(nullptr)), 0);
}

TEST(ProgressVector, DoubleReadStopsAtTheLimitButReportsAllPending) {
    ProgressVector p(50);
    for (int i = 0; i < 6; ++i) p.appendValue(10.0 + i);
    std::vector<double> out(4, 0.0);
    // The return value is the count pending before the call, here 6, while only 4 values are
    // copied. The read index moves by the copied count, so the other 2 remain for the next call.
    EXPECT_EQ(p.readNew(out.data(), 4), 6);
    EXPECT_EQ(out, (std::vector<double>{10, 11, 12, 13}));
    EXPECT_EQ(p.readIndex(), 4);
    EXPECT_EQ(p.pending(), 2);
    std::vector<double> big(50, 0.0);
    EXPECT_EQ(p.readNew(big.data(), 50), 2);
    // Positions hold for the double form too: the two remaining values land in slots 4 and 5, not
    // 0 and 1.
    EXPECT_EQ(big[4], 14.0);
    EXPECT_EQ(big[5], 15.0);
    EXPECT_EQ(p.readNew(big.data(), 50), 0);
}

// A limit of 0 or below (down to INT32_MIN) copies nothing and reports the
// pending values, which stay pending.
TEST(ProgressVector, DoubleReadWithoutRoomCopiesNothing) {
    ProgressVector p(8);
    for (int i = 0; i < 3; ++i) p.appendValue(1.0 + i);
    std::vector<double> out(4, -1.0);
    // Every pass can expect the same 3 because a read without room does not move the read index.
    for (int32_t limit : {0, -1, INT32_MIN}) {
        EXPECT_EQ(p.readNew(out.data(), limit), 3) << limit;
        EXPECT_EQ(p.readIndex(), 0) << limit;
    }
    EXPECT_EQ(out, std::vector<double>(4, -1.0));
}

// Reads and appends must respect the current storage and not rely on the progress index alone. Six
// values were appended before the release, so a read going by progress would copy from memory that
// is gone.
TEST(ProgressVector, ReadsStayInsideStorageShrunkUnderTheProgress) {
    ProgressVector p(6);
    for (int i = 0; i < 6; ++i) p.appendValue(i);
    p.reshape(0, false, true);  // storage released behind the progress
    std::vector<float> out(6, -1.0f);
    EXPECT_EQ(p.readNew(out.data()), 0);
    EXPECT_FALSE(p.appendValue(1.0));
}

}  // namespace
