// The control word against the host floating-point environment: each
// field with a hardware counterpart must drive it, and round trip.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <string>
#include <thread>

#include "platform/fpscr.h"

#if !(defined(__arm__) && defined(__ARM_FP)) && (defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__)))
#include <xmmintrin.h>
#define TEST_FPSCR_SSE 1
#endif

namespace {

class Fpscr : public ::testing::Test {
  protected:
    void SetUp() override { saved_ = plat::fpscr_read(); }
    void TearDown() override { plat::fpscr_write(saved_); }
    uint32_t base() const { return saved_ & ~(plat::kFpscrFlagsMask | plat::kFpscrRModeMask); }
    uint32_t saved_ = 0;
};

struct RoundCase {
    const char *name;
    uint32_t rmode;
    int host;
    // Sign of (quotient in the mode - quotient to nearest) for 1/3, 1/10
    // and -1/10: the three together tell the four modes apart.
    int third, tenth, minus_tenth;
};

void PrintTo(const RoundCase &c, std::ostream *os) { *os << c.name; }

int compare_to_nearest(double num, double den, uint32_t mode_word, uint32_t nearest_word) {
    volatile double n = num, d = den;
    plat::fpscr_write(mode_word);
    const double q = n / d;
    plat::fpscr_write(nearest_word);
    const double qn = n / d;
    return (q > qn) - (q < qn);
}

class FpscrRounding : public Fpscr, public ::testing::WithParamInterface<RoundCase> {};

// ARM and x86 encode the two directed modes the other way round; the word
// uses the ARM encoding everywhere.
TEST_P(FpscrRounding, DrivesHostRounding) {
    const RoundCase c = GetParam();
    const uint32_t w = base() | c.rmode << plat::kFpscrRModeShift;
    plat::fpscr_write(w);
    EXPECT_EQ(std::fegetround(), c.host);
    EXPECT_EQ((plat::fpscr_read() & plat::kFpscrRModeMask) >> plat::kFpscrRModeShift, c.rmode);
    EXPECT_EQ(compare_to_nearest(1.0, 3.0, w, base()), c.third);
    EXPECT_EQ(compare_to_nearest(1.0, 10.0, w, base()), c.tenth);
    EXPECT_EQ(compare_to_nearest(-1.0, 10.0, w, base()), c.minus_tenth);
}

INSTANTIATE_TEST_SUITE_P(Modes, FpscrRounding,
                         ::testing::Values(RoundCase{"nearest", 0, FE_TONEAREST, 0, 0, 0},
                                           RoundCase{"upward", 1, FE_UPWARD, 1, 0, 1},
                                           RoundCase{"downward", 2, FE_DOWNWARD, 0, -1, 0},
                                           RoundCase{"toward_zero", 3, FE_TOWARDZERO, 0, -1, 1}),
                         [](const ::testing::TestParamInfo<RoundCase> &i) { return std::string(i.param.name); });

TEST_F(Fpscr, FlagsRoundTripThroughHost) {
    plat::fpscr_write(base());
    EXPECT_EQ(plat::fpscr_read() & 0x1Fu, 0u);
    EXPECT_FALSE(std::fetestexcept(FE_ALL_EXCEPT));
    volatile double zero = 0.0, one = 1.0;
    volatile double inf = one / zero;
    (void)inf;
    EXPECT_EQ(plat::fpscr_read() & 0x1Fu, 0x02u);  // divide by zero
    plat::fpscr_write(base() | 0x01u | 0x10u);
    EXPECT_EQ(plat::fpscr_read() & 0x1Fu, 0x11u);
    EXPECT_TRUE(std::fetestexcept(FE_INVALID));
    EXPECT_TRUE(std::fetestexcept(FE_INEXACT));
    EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW));
    std::feraiseexcept(FE_OVERFLOW);
    EXPECT_EQ(plat::fpscr_read() & 0x1Fu, 0x15u);
}

TEST_F(Fpscr, FlushToZeroDrivesHost) {
    volatile double tiny = std::numeric_limits<double>::denorm_min() * 8;
    volatile double two = 2.0;
    plat::fpscr_write(base() | plat::kFpscrFlushToZero);
    EXPECT_TRUE(plat::fpscr_read() & plat::kFpscrFlushToZero);
    EXPECT_EQ(tiny * two, 0.0);  // denormal input flushed
    volatile double small = std::numeric_limits<double>::min();
    volatile double quarter = 0.25;
    EXPECT_EQ(small * quarter, 0.0);  // denormal result flushed
    plat::fpscr_write(base());
    EXPECT_FALSE(plat::fpscr_read() & plat::kFpscrFlushToZero);
    EXPECT_EQ(tiny * two, std::numeric_limits<double>::denorm_min() * 16);
}

// Fields without host arithmetic effect keep their value; on hardware only
// the ones safe for compiled code are written.
TEST_F(Fpscr, OtherFieldsRoundTrip) {
    const uint32_t v = base() | plat::kFpscrDefaultNaN | 0xF0000000u;
    plat::fpscr_write(v);
    EXPECT_EQ(plat::fpscr_read() & ~plat::kFpscrFlagsMask, v & ~plat::kFpscrFlagsMask);
    if (!plat::fpscr_is_hardware()) {
        const uint32_t w = base() | 0x370000u | (1u << 8) | (1u << 15);
        plat::fpscr_write(w);
        EXPECT_EQ(plat::fpscr_read(), w);
    }
}

// The word is thread state: another thread's writes leave ours alone.
TEST_F(Fpscr, PerThread) {
    const uint32_t mine = base() | 0xC00000u | plat::kFpscrDefaultNaN;
    plat::fpscr_write(mine);
    uint32_t theirs = 0;
    std::thread t([&] {
        plat::fpscr_write(base() | 0x400000u | plat::kFpscrFlushToZero);
        theirs = plat::fpscr_read();
    });
    t.join();
    EXPECT_EQ(theirs & 0x3C00000u, 0x1400000u);
    EXPECT_EQ(plat::fpscr_read() & ~plat::kFpscrFlagsMask, mine);
}

#ifdef TEST_FPSCR_SSE
// The host may flush denormal results (FTZ) and denormal inputs (DAZ)
// separately; the word has one flush bit for both (written, it sets or
// clears the two together).  A save and restore must still give back the
// host's own combination and its flags, whatever it was.
struct HostFlush {
    const char *name;
    uint32_t mxcsr_bits;  // FTZ 0x8000, DAZ 0x40, flags 0x3F
};

void PrintTo(const HostFlush &c, std::ostream *os) { *os << c.name; }

class FpscrHostFlush : public Fpscr, public ::testing::WithParamInterface<HostFlush> {
  protected:
    void SetUp() override {
        Fpscr::SetUp();
        mxcsr_ = _mm_getcsr();
    }
    void TearDown() override {
        _mm_setcsr(mxcsr_);
        Fpscr::TearDown();
    }
    uint32_t mxcsr_ = 0;
};

TEST_P(FpscrHostFlush, RestoreKeepsHostState) {
    const uint32_t start = (mxcsr_ & ~0x807Fu) | GetParam().mxcsr_bits;
    _mm_setcsr(start);
    { const plat::FpscrScope saved; }
    EXPECT_EQ(_mm_getcsr(), start) << "scope alone";
    {
        const plat::FpscrScope saved;
        plat::fpscr_write((plat::fpscr_read() ^ plat::kFpscrFlushToZero) | 0x1Fu);
    }
    EXPECT_EQ(_mm_getcsr(), start) << "scope after a flush change";
    {
        const plat::FpscrScope saved;
        plat::fpscr_write(plat::fpscr_read() & ~0x9Fu);
    }
    EXPECT_EQ(_mm_getcsr(), start) << "scope after clearing the flags";
}

INSTANTIATE_TEST_SUITE_P(Combinations, FpscrHostFlush,
                         ::testing::Values(HostFlush{"none", 0x0u}, HostFlush{"ftz", 0x8000u}, HostFlush{"daz", 0x40u},
                                           HostFlush{"both", 0x8040u}, HostFlush{"ftz_with_flags", 0x8000u | 0x21u},
                                           HostFlush{"daz_with_denormal_flag", 0x40u | 0x02u}),
                         [](const ::testing::TestParamInfo<HostFlush> &i) { return std::string(i.param.name); });
#endif

}  // namespace
