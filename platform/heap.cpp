/*
 * Forwards directly to malloc, calloc, realloc and free, so a failed heap_realloc returns null and
 * leaves p allocated.
 */
#include "platform/heap.h"

#include <cstdlib>

namespace plat {

void *heap_alloc(std::size_t bytes) { return std::malloc(bytes); }
void *heap_alloc_zeroed(std::size_t count, std::size_t size) { return std::calloc(count, size); }
void *heap_realloc(void *p, std::size_t bytes) { return std::realloc(p, bytes); }
void heap_free(void *p) { std::free(p); }

}  // namespace plat
