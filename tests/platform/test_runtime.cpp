// Platform stand-ins: the 15-bit random source, the tick counter and the
// Bessel wrapper's domain rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "platform/bessel.h"
#include "platform/rand15.h"
#include "platform/tick.h"

namespace {

// The classic 15-bit generator's sequence for seed 1.
TEST(Rand15, KnownSequenceForSeedOne) {
    // The classic recurrence multiplies the state by 214013, adds 2531011 and returns bits 16 to
    // 30. Seed 1 gives 2745024, and 2745024 / 65536 cut to an integer is 41, the first value
    // below.
    plat::rand15_seed(1);
    const int32_t want[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int32_t w : want) EXPECT_EQ(plat::rand15(), w);
}

TEST(Rand15, ReseedingRepeatsAndValuesStayIn15Bits) {
    plat::rand15_seed(987654321u);
    std::vector<int32_t> first;
    // Both start outside the 15-bit range so that the first draw replaces them.
    int32_t lo = 1 << 20, hi = -1;
    long sum = 0;
    for (int i = 0; i < 50000; ++i) {
        const int32_t r = plat::rand15();
        if (i < 100) first.push_back(r);
        lo = std::min(lo, r);
        hi = std::max(hi, r);
        sum += r;
    }
    EXPECT_GE(lo, 0);
    EXPECT_LE(hi, plat::kRand15Max);
    EXPECT_GT(hi, 32700);
    EXPECT_LT(lo, 70);
    // The middle of 0 to 32767 is 16383.5. The mean of 50000 uniform draws has a standard error of
    // about 42, so 200 leaves wide room.
    EXPECT_NEAR(sum / 50000.0, 16383.5, 200.0);
    plat::rand15_seed(987654321u);
    for (int32_t r : first) EXPECT_EQ(plat::rand15(), r);
}

TEST(Tick, AdvancesInMilliseconds) {
    const uint32_t t0 = plat::tick_ms();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const uint32_t t1 = plat::tick_ms();
    // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 0x0000000E it
    // gives 30.
    const uint32_t elapsed = t1 - t0;  // modular, like the system counter
    // One millisecond of slack allows for tick granularity. The upper bound tolerates a busy
    // machine yet would catch a counter running in microseconds, which would show about 30000.
    EXPECT_GE(elapsed, 29u);
    EXPECT_LT(elapsed, 5000u);
}

// Mathematically these functions fall to minus infinity at 0 and have no real value below it; the
// wrapper returns 0 there. NaN is not treated as outside the domain and comes back as NaN.
TEST(Bessel, SecondKindIsZeroOutsideItsDomain) {
    EXPECT_EQ(plat::bessel_y0(0.0), 0.0);
    EXPECT_EQ(plat::bessel_y0(-2.5), 0.0);
    EXPECT_EQ(plat::bessel_y1(0.0), 0.0);
    EXPECT_EQ(plat::bessel_y1(-1e-300), 0.0);
    EXPECT_TRUE(std::isnan(plat::bessel_y0(NAN)));
    EXPECT_NEAR(plat::bessel_y0(1.0), 0.08825696421567697, 1e-15);
    EXPECT_NEAR(plat::bessel_y1(1.0), -0.7812128213002888, 1e-15);
}

TEST(Bessel, FirstKindIsDefinedEverywhere) {
    EXPECT_EQ(plat::bessel_j0(0.0), 1.0);
    EXPECT_EQ(plat::bessel_j1(0.0), 0.0);
    // J0 is even and J1 odd, and the symmetry must hold to the last bit, not just within a
    // tolerance.
    EXPECT_EQ(plat::bessel_j0(-2.0), plat::bessel_j0(2.0));
    EXPECT_EQ(plat::bessel_j1(-2.0), -plat::bessel_j1(2.0));
    EXPECT_NEAR(plat::bessel_j1(1.0), 0.44005058574493355, 1e-15);
}

}  // namespace
