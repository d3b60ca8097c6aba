// Allocation layer of the engine's vector storage.  Every block of the
// engine's vector bodies and of its memory probe comes from here, so the
// probe sees the same failures as the vectors do.
//
// Linux rarely refuses a large request (it overcommits and fails later, when
// the pages are touched), so a request larger than the memory the system
// reports as available is refused up front as if the heap had run out.
//
// For tests, failures can be injected deterministically: a simulated amount
// of available memory replaces the system's figure, and a countdown makes
// every allocation fail once a given number of them has succeeded.  The
// blocks are ordinary heap blocks: plat::heap_free or layer_free both
// release them, and realloc may grow them.
#ifndef PLATFORM_ALLOC_LAYER_H
#define PLATFORM_ALLOC_LAYER_H

#include <cstddef>
#include <cstdint>

namespace plat {

// Zero-filled block of count * size bytes, or null (request refused, product
// overflowing, or the heap failed).  A request for 0 bytes returns null.
void *layer_alloc_zeroed(std::size_t count, std::size_t size);
void layer_free(void *p);

// Bytes the system reports as available (the simulated figure when one is
// set); requests above it are refused.
std::uint64_t layer_available_bytes();

// Test controls.  simulate_available(0) goes back to the system's figure;
// fail_after(n) lets n more allocations succeed and fails every one after
// them (n < 0: never); layer_reset() clears both.
void layer_simulate_available(std::uint64_t bytes);
void layer_fail_after(long long successes);
void layer_reset();

}  // namespace plat

#endif
