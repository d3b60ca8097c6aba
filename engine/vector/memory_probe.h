// The memory probe behind testApproxKbytesAvailable: how large a vector can
// still be allocated (up to a limit), plus how many 4 kB blocks the heap
// still gives beyond it.  Every block comes from the allocation layer, which
// also refuses requests above the memory the system reports as available.
#ifndef CORVANE_VECTOR_MEMORY_PROBE_H
#define CORVANE_VECTOR_MEMORY_PROBE_H

#include <cstdint>

namespace corvane {

// Largest limit the probe searches to: the largest real vector a record
// can count (2^31 - 1 doubles), in kilobytes.
constexpr int64_t kProbeMaxLimitKb = 2147483647 / 128;

struct ProbeResult {
    int vectorKb;  // largest vector found, rounded to kilobytes
    int blockKb;   // 4 kB blocks obtained after it (at most 2048 of them)
};

// A limit at or below 0 probes nothing (0 kB); larger limits are capped at
// kProbeMaxLimitKb.  Everything allocated is freed before returning; the
// allocation-failure count is cleared on the way.
ProbeResult probeMemory(int64_t limitKb);

}  // namespace corvane

#endif
