// The runtime's 15-bit random source: values 0 .. 32767 from one
// process-wide linear congruential generator.  It seeds itself once, on the
// first draw, from the millisecond tick counter, and is never reseeded.
// Not thread safe (one shared state, like the runtime's rand).
#ifndef PLATFORM_RAND15_H
#define PLATFORM_RAND15_H

#include <cstdint>

namespace plat {

constexpr int32_t kRand15Max = 32767;

// Next value in 0 .. kRand15Max.
int32_t rand15();

// Seeds the generator and marks it seeded, so the tick counter is not used.
// For tests that need a repeatable sequence; not part of the library's
// exported interface.
void rand15_seed(uint32_t seed);

}  // namespace plat

#endif
