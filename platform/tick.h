// Millisecond tick counter of the platform: milliseconds since an arbitrary
// start (the system's start on the original platform), wrapping at 2^32.
#ifndef PLATFORM_TICK_H
#define PLATFORM_TICK_H

#include <cstdint>

namespace plat {

uint32_t tick_ms();

}  // namespace plat

#endif
