// The allocation table of vector bodies, allocation failures and the
// scratch hold on dsp's internal memory.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/vector/alloc_table.h"
#include "engine/vector/dsp_vector.h"
#include "engine/vector/scratch_hold.h"
#include "platform/alloc_layer.h"

namespace {

using corvane::AllocTable;
using corvane::DspVector;

// Exercises the process-wide table that lists vector bodies, the failure counter beside it, and
// the counted hold on scratch memory. The table and the counters outlive a single test, so the
// tests compare against values taken beforehand or drain the counters first. Failures are provoked
// through the platform allocation layer, which the fixture resets before and after each test. A
// body that finds no table entry still works; it just has no tag.
int listedBodies() {
    const AllocTable &t = AllocTable::instance();
    int n = 0;
    // inUse() bounds the scan but is not the number of live bodies: a freed entry keeps its place
    // with a null body, so those are skipped here.
    for (int i = 0; i < t.inUse(); ++i) n += t.entry(i).body != nullptr;
    return n;
}

class AllocTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        plat::layer_reset();
        // Reading the failure count also clears it, so failures left by earlier tests cannot leak
        // into this one.
        AllocTable::instance().takeFailures();
    }
    void TearDown() override { plat::layer_reset(); }
};

TEST_F(AllocTableTest, TagsAreCutTo13Characters) {
    DspVector v(4, false);
    const int at = v.setTag("CC BinVec plus a long tail");
    ASSERT_GE(at, 0);
    EXPECT_STREQ(v.tag(), "CC BinVec plu");
    EXPECT_STREQ(AllocTable::instance().entry(at).tag, "CC BinVec plu");
    v.setTag(nullptr);
    EXPECT_STREQ(v.tag(), "");
}

// Vectors are named when they are made, before they have storage: naming
// lists an owned body (holding 0 kB until it grows), never a host array.
TEST_F(AllocTableTest, NamingListsOwnedBodiesOnly) {
    const int before = listedBodies();
    DspVector empty(0, false);
    EXPECT_GE(empty.setTag("x"), 0);
    EXPECT_STREQ(empty.tag(), "x");
    EXPECT_EQ(listedBodies(), before + 1);
    empty.reshape(100, false, false);
    EXPECT_STREQ(empty.tag(), "x");
    double host[2] = {1, 2};
    DspVector borrowed(host, 2, false, true);
    EXPECT_EQ(borrowed.setTag("x"), -1);
}

// The 201st body stays unlisted; a freed entry is reused by the next
// allocation, which starts with an empty tag.
TEST_F(AllocTableTest, FullTableLeavesBodiesUnlistedAndReusesFreedEntries) {
    // Bodies made elsewhere may already hold entries, so the number of fillers is worked out
    // rather than fixed at kEntries.
    const int free = AllocTable::kEntries - listedBodies();
    std::vector<std::unique_ptr<DspVector>> held;
    for (int i = 0; i < free; ++i) {
        held.push_back(std::make_unique<DspVector>(1, false));
        ASSERT_GE(held.back()->setTag("filler"), 0) << i;
    }
    EXPECT_EQ(AllocTable::instance().inUse(), AllocTable::kEntries);
    DspVector extra(1, false);
    EXPECT_EQ(extra.setTag("extra"), -1);
    EXPECT_STREQ(extra.tag(), "");
    ASSERT_EQ(extra.points(), 1) << "an unlisted body still works";

    // The entry is looked up by body address, so its index must be read before the handle is
    // dropped and the body is gone.
    const int freed = AllocTable::instance().find(held[7]->body());
    held[7].reset();
    EXPECT_EQ(AllocTable::instance().entry(freed).body, nullptr);
    EXPECT_STREQ(AllocTable::instance().entry(freed).tag, "");
    DspVector next(1, false);
    // The table was full apart from this one gap, because extra stays unlisted even after an entry
    // becomes free. The new body must therefore land exactly there.
    EXPECT_EQ(AllocTable::instance().find(next.body()), freed);
    EXPECT_STREQ(next.tag(), "");
    EXPECT_EQ(AllocTable::instance().inUse(), AllocTable::kEntries);
}

TEST_F(AllocTableTest, HeldKilobytesCountListedCapacity) {
    const int before = AllocTable::instance().heldKilobytes();
    {
        // 131072 real points of 8 bytes make 1024 kB. The complex vector has half the points but
        // two doubles for each, so it weighs the same.
        DspVector a(128 * 1024, false);  // 1024 kB
        DspVector b(64 * 1024, true);    // 1024 kB
        EXPECT_EQ(AllocTable::instance().heldKilobytes() - before, 2048);
    }
    EXPECT_EQ(AllocTable::instance().heldKilobytes(), before);
}

TEST_F(AllocTableTest, FailedAllocationIsCountedAndLeavesZeroPoints) {
    DspVector v(10, false);
    // With 0 the very next request to the allocation layer fails. The old 10-point block is not
    // kept as a fallback: the vector ends up with no points and no storage.
    plat::layer_fail_after(0);
    v.setSize(1000);
    EXPECT_EQ(v.points(), 0);
    EXPECT_EQ(v.capacity(), 0);
    EXPECT_EQ(v.data(), nullptr);
    v.fill(1.0);  // works on zero points
    EXPECT_EQ(v.mean(), 0.0);
    v.reshape(0, false, true);  // an empty request is no failure
    EXPECT_EQ(AllocTable::instance().takeFailures(), 1);
    EXPECT_EQ(AllocTable::instance().takeFailures(), 0);
    plat::layer_reset();
    v.setSize(1000);
    EXPECT_EQ(v.points(), 1000);
}

TEST_F(AllocTableTest, FailedGrowthOfABorrowedBodyLeavesTheHostAlone) {
    double host[3] = {1, 2, 3};
    DspVector v(host, 3, false, true);
    plat::layer_fail_after(0);
    v.setSize(50);
    EXPECT_EQ(v.points(), 0);
    EXPECT_EQ(AllocTable::instance().takeFailures(), 1);
    EXPECT_EQ(host[1], 2.0);
}

TEST_F(AllocTableTest, RequestAboveAvailableMemoryFails) {
    // The limit equals 4096 doubles exactly, so a request that just fits is granted, while 4097
    // points need 8 bytes more and are refused.
    plat::layer_simulate_available(4096 * 8);
    DspVector ok(4096, false);
    EXPECT_EQ(ok.points(), 4096);
    DspVector tooBig(4097, false);
    EXPECT_EQ(tooBig.points(), 0);
    EXPECT_EQ(AllocTable::instance().takeFailures(), 1);
}

TEST(ScratchHold, CountNeverBelowZeroAndEngineReleaseRespectsHolds) {
    while (corvane::scratchHolds() > 0) corvane::removeScratchHold();
    corvane::removeScratchHold();
    EXPECT_EQ(corvane::scratchHolds(), 0);
    corvane::addScratchHold();  // the engine's
    {
        corvane::ScratchHold build;  // a window-table build in progress
        EXPECT_EQ(corvane::scratchHolds(), 2);
        // Two holds exist, so the call drops the engine's one but returns false because the build
        // still holds the memory. The end of the scope drops the second, which gives the 0 checked
        // next.
        EXPECT_FALSE(corvane::releaseEngineScratchHold());
    }
    EXPECT_EQ(corvane::scratchHolds(), 0);
    corvane::addScratchHold();
    EXPECT_TRUE(corvane::releaseEngineScratchHold());
    EXPECT_TRUE(corvane::releaseEngineScratchHold()) << "no hold left: released again, count stays 0";
    EXPECT_EQ(corvane::scratchHolds(), 0);
}

}  // namespace
