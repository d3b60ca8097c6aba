// Heap of the platform runtime: the standard C allocator.  Kept behind one
// small interface so the library's raw buffers and default record storage go
// through a single place.
#ifndef PLATFORM_HEAP_H
#define PLATFORM_HEAP_H

#include <cstddef>

namespace plat {

void *heap_alloc(std::size_t bytes);
void *heap_alloc_zeroed(std::size_t count, std::size_t size);
void *heap_realloc(void *p, std::size_t bytes);
void heap_free(void *p);

}  // namespace plat

#endif
