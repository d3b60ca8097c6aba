// The control-word calls: round trips, run-fast bits and their effect.
#include <gtest/gtest.h>

#include <cfenv>
#include <limits>

#include "dsp/verira.h"

namespace {

// Every test leaves the word as it found it.
class VfpControl : public ::testing::Test {
  protected:
    void SetUp() override { saved_ = get_fpscr(); }
    void TearDown() override { set_fpscr(saved_); }
    uint32_t saved_ = 0;
};

TEST_F(VfpControl, SetReturnsPreviousValue) {
    const uint32_t before = get_fpscr();
    const uint32_t rz = (before & ~0xC0009Fu) | 0xC00000u;  // toward zero, flags clear
    EXPECT_EQ(set_fpscr(rz), before);
    EXPECT_EQ(get_fpscr(), rz);
    const uint32_t up = (rz & ~0xC00000u) | 0x400000u | 0x10u;  // upward, inexact
    EXPECT_EQ(set_fpscr(up), rz);
    EXPECT_EQ(get_fpscr(), up);
    EXPECT_EQ(fegetround(), FE_UPWARD);
    EXPECT_TRUE(fetestexcept(FE_INEXACT));
}

TEST_F(VfpControl, RunFastSetsAndClearsBits24And25) {
    const uint32_t on = set_runfast(1);
    EXPECT_EQ(on & 0x3000000u, 0x3000000u);
    EXPECT_EQ(get_fpscr(), on);
    EXPECT_EQ(on & ~0x3000000u & ~0x9Fu, saved_ & ~0x3000000u & ~0x9Fu);
    // Flush-to-zero takes effect on the arithmetic.
    volatile double tiny = std::numeric_limits<double>::min() / 4;  // subnormal
    volatile double one = 1.0;
    EXPECT_EQ(tiny * one, 0.0);
    const uint32_t off = set_runfast(0);
    EXPECT_EQ(off & 0x3000000u, 0u);
    EXPECT_EQ(get_fpscr() & 0x3000000u, 0u);
    EXPECT_EQ(tiny * one, std::numeric_limits<double>::min() / 4);
}

TEST(VfpTestAsm, OrsInTheMask) {
    EXPECT_EQ(testASM(0, 1), 57u);
    EXPECT_EQ(testASM(123, 0), 0x38u);
    EXPECT_EQ(testASM(0, 0xFFFFFF00u), 0xFFFFFF38u);
}

}  // namespace
