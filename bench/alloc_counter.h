// Counts the heap allocations of the whole benchmark program: a replaced
// global operator new (every form) and, with the GNU C library, replaced
// malloc, calloc, realloc and the aligned allocators, which is what dsp and
// the engine allocate with.  Counting is always on; a benchmark reads the
// counter before and after the code it observes.
#ifndef BENCH_ALLOC_COUNTER_H
#define BENCH_ALLOC_COUNTER_H

#include <cstdint>

namespace alloc_counter {

struct Counts {
    int64_t news = 0;     // operator new, new[] and their nothrow/aligned forms
    int64_t mallocs = 0;  // malloc, calloc, realloc, posix_memalign, aligned_alloc, memalign
    int64_t total() const { return news + mallocs; }
};

Counts now();
Counts since(const Counts &before);
// False when the C allocation functions are not replaced (other C
// libraries than GNU's, or under AddressSanitizer): then only operator new
// is counted.
bool countsMalloc();

}  // namespace alloc_counter

#endif
