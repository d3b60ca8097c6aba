#include "platform/rand15.h"

#include "platform/tick.h"

namespace plat {

namespace {

// The classic 15-bit generator: a 32-bit linear congruential state, the
// output is bits 16 .. 30.
uint32_t g_state = 1;
bool g_seeded = false;

}  // namespace

void rand15_seed(uint32_t seed) {
    g_state = seed;
    g_seeded = true;
}

int32_t rand15() {
    if (!g_seeded) rand15_seed(tick_ms());
    g_state = g_state * 214013u + 2531011u;
    return static_cast<int32_t>((g_state >> 16) & 0x7FFFu);
}

}  // namespace plat
