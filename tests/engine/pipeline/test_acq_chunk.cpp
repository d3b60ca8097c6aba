// Acquisition chunks: the host's information record as C and C++ see it,
// the chunk's blocks, the deposit rules (hostile calls included) and the
// recycler that alternates the two chunks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/corvane.h"
#include "engine/pipeline/acq_chunk.h"
#include "engine/pipeline/acq_chunk_recycler.h"
#include "pipeline_vectors.h"

// These tests drive the chunk and its recycler through their public calls and compare the results
// with literal expectations. Two C functions each fill nine sizes for the record, which are
// checked against the C++ view entry by entry. The chunk tests share a fixture whose chunk is the
// recycler's first; a deposit either replaces the samples and record together or returns 0 and
// leaves the earlier state. The recycler tests follow chunk addresses through acquire, release and
// reset, where a null from acquire means both chunks are out.
extern "C" void acq_info_layout_c99(size_t out[9]);
extern "C" void acq_info_layout_c11(size_t out[9]);

namespace {

using corvane::AcqChunk;
using corvane::AcqChunkRecycler;
using corvane::DspVector;

TEST(AcqInfo, HasTheSameFortyByteLayoutInCAndCpp) {
    // Entries are compared by index, so this order has to match the one the C function writes: the
    // size first, then the offsets in the same field sequence.
    const size_t cpp[9] = {sizeof(AcqInfo),
                           offsetof(AcqInfo, ifBand),
                           offsetof(AcqInfo, reserved1),
                           offsetof(AcqInfo, ifMirror),
                           offsetof(AcqInfo, spectrumInverted),
                           offsetof(AcqInfo, hasSecondBlock),
                           offsetof(AcqInfo, reserved2),
                           offsetof(AcqInfo, ifOffset1),
                           offsetof(AcqInfo, ifOffset2)};
    // Six fields four bytes apart fill bytes 0 to 23, and the two offsets eight bytes apart start
    // at 24 and 32, so the record ends at 40 with no padding.
    const size_t want[9] = {40, 0, 4, 8, 12, 16, 20, 24, 32};
    size_t c99[9], c11[9];
    acq_info_layout_c99(c99);
    acq_info_layout_c11(c11);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(cpp[i], want[i]) << "field " << i;
        EXPECT_EQ(c99[i], want[i]) << "field " << i;
        EXPECT_EQ(c11[i], want[i]) << "field " << i;
    }
}

// A chunk of a recycler, reserved for 64 samples per block.
class ChunkTest : public testing::Test {
  protected:
    static constexpr int32_t kMax = 64;
    // Declared ahead of the reference below because members initialise in declaration order, and
    // the reference is bound by calling into the recycler.
    AcqChunkRecycler recycler{kMax};
    AcqChunk &chunk = recycler.chunkA();

    // Consecutive values make a shifted or swapped sample visible, and different starts tell the
    // deposited arrays apart.
    static std::vector<double> ramp(size_t n, double start) {
        std::vector<double> v(n);
        for (size_t i = 0; i < n; ++i) v[i] = start + static_cast<double>(i);
        return v;
    }
    // The reserved fields get distinctive non-zero values, so a copy that skipped them would fail
    // the byte comparison in the deposit tests.
    static AcqInfo makeInfo(int32_t band, int32_t second) {
        AcqInfo info;
        info.ifBand = band;
        info.reserved1 = -7;
        info.ifMirror = 1;
        info.spectrumInverted = 0;
        info.hasSecondBlock = second;
        info.reserved2 = 0x5a5a5a5a;
        info.ifOffset1 = 1250.5;
        info.ifOffset2 = -3.25e6;
        return info;
    }
};

TEST_F(ChunkTest, BlocksAreTaggedAndReservedForTwiceAndOnceTheLargestBlock) {
    EXPECT_STREQ(chunk.identity.name(), "AcqChunk");
    EXPECT_STREQ(recycler.identity.name(), "AcqChunkRecycle") << "the class name cut to 15 characters";
    EXPECT_STREQ(recycler.chunkA().blockA().tag(), "AcqChunkA A");
    EXPECT_STREQ(recycler.chunkA().blockB().tag(), "AcqChunkA B");
    EXPECT_STREQ(recycler.chunkB().blockA().tag(), "AcqChunkB A");
    EXPECT_STREQ(recycler.chunkB().blockB().tag(), "AcqChunkB B");
    // Two blocks' worth of 64 complex samples at two doubles each makes 256 doubles for block A;
    // block B needs half of that, 128.
    EXPECT_GE(chunk.blockA().capacity(), 2 * 2 * kMax);
    EXPECT_GE(chunk.blockB().capacity(), 2 * kMax);

    // Depositing up to the reservation keeps the storage where it is.
    const double *a = chunk.blockA().data();
    // 128 complex samples are 256 doubles, which fills the reservation of block A exactly.
    const auto s = ramp(2 * 2 * kMax, 0.0);
    const AcqInfo info = makeInfo(0, 0);
    EXPECT_EQ(chunk.deposit(s.data(), &info, nullptr, 2 * kMax, true, false), 1);
    EXPECT_EQ(chunk.blockA().data(), a);
}

// The cut also takes the block suffix: a name keeps its trailing " A" or " B" only when it has at
// most 11 characters.
TEST_F(ChunkTest, LongTagNamesAreCutToThirteenCharacters) {
    AcqChunk c("AVeryLongChunkName", 4);
    EXPECT_STREQ(c.blockA().tag(), "AVeryLongChun");
    AcqChunk none("Empty", 0);
    EXPECT_EQ(none.blockA().capacity(), 0);
}

TEST_F(ChunkTest, SetStepAndPrepareDescribeTheBlocks) {
    chunk.setStep(3, 1.5e6, 4, 2.5e6);
    EXPECT_EQ(chunk.stepIndex1(), 3);
    EXPECT_EQ(chunk.stepIndex2(), 4);
    EXPECT_EQ(chunk.stepFreq1(), 1.5e6);
    EXPECT_EQ(chunk.stepFreq2(), 2.5e6);

    struct Case {
        double rate, step;
    };
    // A positive finite rate gives its reciprocal, 1 / 2.0e6 = 0.5e-6. Zero, negative, NaN and
    // infinite rates fall back to a step of 1.
    const Case cases[] = {{2.0e6, 0.5e-6}, {0.0, 1.0}, {-5.0, 1.0}, {NAN, 1.0}, {INFINITY, 1.0}};
    for (const Case &c : cases)
        for (DspVector *b : {&chunk.blockA(), &chunk.blockB()}) {
            // Spoiled first, so that the checks below pass only if prepare really rewrites these
            // fields.
            b->meta().yUnit = corvane::kYDecibel;
            b->meta().yScale = 3.0;
            b->meta().xStart = 9.0;
            chunk.prepare(c.rate);
            EXPECT_EQ(b->meta().yUnit, corvane::kYRaw);
            EXPECT_EQ(b->meta().yOffset, 0.0);
            EXPECT_EQ(b->meta().yScale, 1.0);
            EXPECT_EQ(b->meta().xUnit, corvane::kXTime);
            EXPECT_EQ(b->meta().xStart, 0.0);
            EXPECT_EQ(b->meta().xStep, c.step) << "rate " << c.rate;
        }
}

// Deposits against a chunk that already holds an earlier one: either the
// new deposit is taken whole or nothing of it is.
struct DepositCase {
    const char *name;
    bool samples1;
    bool info;
    // The flag inside the record, separate from the paired argument of the call: a paired deposit
    // needs both, a single one ignores this flag.
    int32_t hasSecondBlock;
    int samples2;  // 0 null, 1 valid, 2 a hostile address that must never be read
    bool paired;
    int32_t points;
    bool complex;
    bool taken;
    bool blockB;  // block B receives the second array
};

// The 200-point pair needs 400 doubles per block, more than the 256 and 128 reserved, so both
// blocks must grow. INT32_MAX complex points would need 4294967294 doubles, which no 32-bit count
// can hold.
const DepositCase kDeposits[] = {
    {"single", true, true, 0, 0, false, 16, true, true, false},
    {"single_real", true, true, 0, 0, false, 16, false, true, false},
    {"single_ignores_second_block", true, true, 1, 2, false, 16, true, true, false},
    {"paired", true, true, 1, 1, true, 16, true, true, true},
    {"paired_beyond_the_reservation", true, true, 1, 1, true, 200, true, true, true},
    {"paired_without_flag", true, true, 0, 1, true, 16, true, false, false},
    {"paired_without_array", true, true, 1, 0, true, 16, true, false, false},
    {"no_samples", false, true, 0, 2, false, 16, true, false, false},
    {"no_info", true, false, 0, 2, false, 16, true, false, false},
    {"no_points", true, true, 0, 2, false, 0, true, false, false},
    {"negative_points", true, true, 0, 2, false, -3, true, false, false},
    {"points_beyond_32_bits", true, true, 0, 2, false, INT32_MAX, true, false, false},
};

class Deposit : public ChunkTest, public testing::WithParamInterface<DepositCase> {};

TEST_P(Deposit, TakesTheWholeDepositOrNothing) {
    const DepositCase &c = GetParam();
    // The earlier deposit: a paired one of 8 complex samples.
    const auto oldA = ramp(16, 100.0), oldB = ramp(16, 200.0);
    // The earlier deposit is paired, so a refusal must leave the second-block state true, while an
    // accepted single deposit must turn it false even though block B keeps its samples.
    const AcqInfo oldInfo = makeInfo(1, 1);
    ASSERT_EQ(chunk.deposit(oldA.data(), &oldInfo, oldB.data(), 8, true, true), 1);
    ASSERT_TRUE(chunk.deposited());

    // Zero for counts that are to be refused, which keeps the INT32_MAX case from allocating
    // gigabytes. 16 points give 32 doubles when complex and 16 when real.
    const size_t doubles = c.points > 0 && c.points < 1000 ? static_cast<size_t>(c.points) * (c.complex ? 2 : 1) : 0;
    const auto s1 = ramp(doubles, 1000.0), s2 = ramp(doubles, 5000.0);
    const AcqInfo info = makeInfo(5, c.hasSecondBlock);
    const double *hostile = reinterpret_cast<const double *>(uintptr_t{64});
    const double *p2 = c.samples2 == 0 ? nullptr : c.samples2 == 1 ? s2.data() : hostile;
    // A hostile first array is never read either when the call is refused.
    const double *p1 = c.samples1 ? (doubles ? s1.data() : hostile) : nullptr;

    const int r = chunk.deposit(p1, c.info ? &info : nullptr, p2, c.points, c.complex, c.paired);
    EXPECT_EQ(r, c.taken ? 1 : 0);
    // True in both outcomes, since a refusal keeps the earlier deposit valid.
    EXPECT_TRUE(chunk.deposited());
    if (c.taken) {
        EXPECT_EQ(chunk.blockA().points(), c.points);
        EXPECT_EQ(chunk.blockA().isComplex(), c.complex);
        EXPECT_EQ(pt::values(chunk.blockA()), s1);
        EXPECT_EQ(std::memcmp(&chunk.info(), &info, sizeof info), 0) << "the record is copied as given";
        EXPECT_EQ(chunk.hasSecondBlock(), c.blockB);
        if (c.blockB)
            EXPECT_EQ(pt::values(chunk.blockB()), s2);
        else
            EXPECT_EQ(pt::values(chunk.blockB()), oldB) << "block B stays as it was";
    } else {
        EXPECT_EQ(pt::values(chunk.blockA()), oldA);
        EXPECT_EQ(pt::values(chunk.blockB()), oldB);
        EXPECT_EQ(std::memcmp(&chunk.info(), &oldInfo, sizeof oldInfo), 0);
        EXPECT_TRUE(chunk.hasSecondBlock());
    }
}

// The case names become part of the test names, so they must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rules, Deposit, testing::ValuesIn(kDeposits),
                         [](const testing::TestParamInfo<DepositCase> &i) { return std::string(i.param.name); });

TEST_F(ChunkTest, AChunkHandedOutForFillingHoldsNoDepositUntilOneArrives) {
    AcqChunk *c = recycler.acquire();
    ASSERT_EQ(c, &recycler.chunkA());
    EXPECT_FALSE(c->deposited());
    EXPECT_FALSE(c->hasSecondBlock());

    const auto s = ramp(8, 0.0);
    const AcqInfo paired = makeInfo(0, 1);
    // Refused because the call is paired and the record announces a second block, but no second
    // array comes with it.
    EXPECT_EQ(c->deposit(s.data(), &paired, nullptr, 4, true, true), 0);
    EXPECT_FALSE(c->deposited()) << "a refused deposit is no deposit";
    EXPECT_EQ(c->deposit(s.data(), &paired, s.data(), 4, true, true), 1);
    EXPECT_TRUE(c->deposited());
    EXPECT_TRUE(c->hasSecondBlock());

    // Processed, released and handed out again: the old deposit no longer counts.
    recycler.release(c);
    // Chunk A comes back although B is free as well.
    AcqChunk *again = recycler.acquire();
    ASSERT_EQ(again, c);
    EXPECT_FALSE(again->deposited());
    EXPECT_FALSE(again->hasSecondBlock());
}

TEST_F(ChunkTest, ASecondDepositOverwritesTheFirst) {
    const auto a = ramp(8, 1.0), b = ramp(8, -50.0);
    const AcqInfo i1 = makeInfo(1, 0), i2 = makeInfo(2, 0);
    ASSERT_EQ(chunk.deposit(a.data(), &i1, nullptr, 4, true, false), 1);
    ASSERT_EQ(chunk.deposit(b.data(), &i2, nullptr, 4, true, false), 1);
    EXPECT_EQ(pt::values(chunk.blockA()), b);
    EXPECT_EQ(chunk.info().ifBand, 2);
}

TEST(AcqChunkRecycler, HandsOutAThenBThenNothing) {
    // No sample storage is needed here, as only the chunk addresses matter.
    AcqChunkRecycler r(0);
    EXPECT_EQ(r.acquire(), &r.chunkA());
    EXPECT_EQ(r.acquire(), &r.chunkB());
    EXPECT_EQ(r.acquire(), nullptr);
    // Frees both chunks at once, with neither having been released.
    r.reset();
    EXPECT_EQ(r.acquire(), &r.chunkA());
    EXPECT_EQ(r.acquire(), &r.chunkB());
}

TEST(AcqChunkRecycler, ReleasingBWhileAIsBusyMakesBTheNextChunk) {
    AcqChunkRecycler r(0);
    AcqChunk *a = r.acquire();
    AcqChunk *b = r.acquire();
    EXPECT_EQ(r.release(b), nullptr);
    EXPECT_FALSE(r.isFree(a));
    EXPECT_TRUE(r.isFree(b));
    EXPECT_EQ(r.acquire(), b);
    EXPECT_EQ(r.acquire(), nullptr);
}

TEST(AcqChunkRecycler, ReleaseIgnoresForeignChunksAndNull) {
    AcqChunkRecycler r(0), other(0);
    AcqChunk stray("Stray", 0);
    // Both chunks are taken first, so a wrongly honoured release would show up as a non-null
    // acquire.
    r.acquire();
    r.acquire();
    EXPECT_EQ(r.release(nullptr), nullptr);
    EXPECT_EQ(r.release(&stray), nullptr);
    EXPECT_EQ(r.release(&other.chunkA()), nullptr);
    EXPECT_EQ(r.acquire(), nullptr);

    // Releasing a free chunk twice frees it once.
    r.release(&r.chunkA());
    r.release(&r.chunkA());
    EXPECT_EQ(r.acquire(), &r.chunkA());
    EXPECT_EQ(r.acquire(), nullptr);
}

TEST(AcqChunkRecycler, AlternatesTheChunksOverASweep) {
    // Fill, then each advance releases the processed chunk and takes the
    // free one: A, B, A, B, ...
    AcqChunkRecycler r(0);
    r.reset();
    AcqChunk *fill = r.acquire();
    AcqChunk *proc = nullptr;
    std::string order;
    for (int step = 0; step < 6; ++step) {
        // A dash marks a failed acquire, so a stalled sweep shows in the string.
        order += fill == &r.chunkA() ? 'A' : fill == &r.chunkB() ? 'B' : '-';
        // Release has to come before acquire. In step 1, A is released while B waits to be
        // processed, so acquire finds A; the other way round both would be busy and fill would
        // become null.
        proc = r.release(proc);
        proc = fill;
        fill = r.acquire();
    }
    EXPECT_EQ(order, "ABABAB");
}

}  // namespace
