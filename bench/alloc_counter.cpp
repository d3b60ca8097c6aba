// Replaced allocation functions that count each call.  They forward to the
// GNU C library's own entry points, so the heap itself stays the system's;
// operator new goes there directly and is counted once, as a new.  Kept in a
// translation unit of its own, away from the code it observes.
#include "bench/alloc_counter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Allocation calls bump one of two process-wide counters and are then forwarded. The operator new
// forms go through countedNew or countedAligned to rawAlloc or rawAligned, while the delete forms
// end in rawFree and count nothing. now() reads both totals and since() subtracts an earlier
// reading, so nothing is ever reset. The counters are constant-initialized, so allocations made by
// other static constructors already find them valid.
std::atomic<int64_t> g_news{0};
std::atomic<int64_t> g_mallocs{0};

}  // namespace

// AddressSanitizer brings its own allocator: only operator new is counted
// under it.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#define BENCH_COUNTS_MALLOC 1
#endif

#if defined(BENCH_COUNTS_MALLOC)
extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *__libc_memalign(size_t, size_t);
void __libc_free(void *);

void *malloc(size_t n) {
    g_mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
void *calloc(size_t n, size_t size) {
    g_mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}
void *realloc(void *p, size_t n) {
    // Counts calls, not new blocks: a resize that stays in place adds one too.
    g_mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
void free(void *p) { __libc_free(p); }
void *memalign(size_t alignment, size_t n) {
    g_mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, n);
}
void *aligned_alloc(size_t alignment, size_t n) {
    g_mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, n);
}
int posix_memalign(void **out, size_t alignment, size_t n) {
    g_mallocs.fetch_add(1, std::memory_order_relaxed);
    // A power of two shares no bit with its predecessor: 32 & 31 is 0 and passes, 24 & 23 is 16
    // and is rejected. Errors are returned as codes, and *out stays untouched. The call has been
    // counted by then, even when rejected.
    if (alignment < sizeof(void *) || (alignment & (alignment - 1)) != 0) return 22;  // EINVAL
    void *p = __libc_memalign(alignment, n);
    // Null for a zero-size request is not a failure; it is stored in *out as the result.
    if (!p && n) return 12;  // ENOMEM
    *out = p;
    return 0;
}
}

namespace {
// Null means failure to the operators below, and operator new must return a non-null pointer even
// for size 0, so at least one byte is requested.
void *rawAlloc(std::size_t n) { return __libc_malloc(n ? n : 1); }
void *rawAligned(std::size_t n, std::size_t a) { return __libc_memalign(a, n ? n : 1); }
void rawFree(void *p) { __libc_free(p); }
}  // namespace
#else
namespace {
void *rawAlloc(std::size_t n) { return std::malloc(n ? n : 1); }
// Rounds the size up to a multiple of the alignment, as aligned_alloc traditionally requires: n =
// 100 with a = 64 asks for 128.
void *rawAligned(std::size_t n, std::size_t a) { return std::aligned_alloc(a, (n + a - 1) / a * a); }
void rawFree(void *p) { std::free(p); }
}  // namespace
#endif

namespace {

void *countedNew(std::size_t n) {
    g_news.fetch_add(1, std::memory_order_relaxed);
    return rawAlloc(n);
}
void *countedAligned(std::size_t n, std::align_val_t a) {
    g_news.fetch_add(1, std::memory_order_relaxed);
    return rawAligned(n, static_cast<std::size_t>(a));
}

}  // namespace

namespace alloc_counter {

Counts now() {
    Counts c;
    // Two separate loads: with other threads allocating, the pair is not a single snapshot.
    c.news = g_news.load(std::memory_order_relaxed);
    c.mallocs = g_mallocs.load(std::memory_order_relaxed);
    return c;
}

Counts since(const Counts &before) {
    Counts c = now();
    c.news -= before.news;
    c.mallocs -= before.mallocs;
    return c;
}

bool countsMalloc() {
#if defined(BENCH_COUNTS_MALLOC)
    return true;
#else
    return false;
#endif
}

}  // namespace alloc_counter

void *operator new(std::size_t n) {
    if (void *p = countedNew(n)) return p;
    throw std::bad_alloc();
}
// Delegates without counting, so an array allocation adds one, not two.
void *operator new[](std::size_t n) { return ::operator new(n); }
// Calls countedNew directly, so failure comes back as null instead of an exception.
void *operator new(std::size_t n, const std::nothrow_t &) noexcept { return countedNew(n); }
void *operator new[](std::size_t n, const std::nothrow_t &) noexcept { return countedNew(n); }
void *operator new(std::size_t n, std::align_val_t a) {
    if (void *p = countedAligned(n, a)) return p;
    throw std::bad_alloc();
}
void *operator new[](std::size_t n, std::align_val_t a) { return ::operator new(n, a); }
void *operator new(std::size_t n, std::align_val_t a, const std::nothrow_t &) noexcept { return countedAligned(n, a); }
void *operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t &) noexcept {
    return countedAligned(n, a);
}
// Plain and aligned blocks come from the same heap, so every delete form can release them alike
// and ignore size and alignment.
void operator delete(void *p) noexcept { rawFree(p); }
void operator delete[](void *p) noexcept { rawFree(p); }
void operator delete(void *p, std::size_t) noexcept { rawFree(p); }
void operator delete[](void *p, std::size_t) noexcept { rawFree(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { rawFree(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { rawFree(p); }
void operator delete(void *p, std::align_val_t) noexcept { rawFree(p); }
void operator delete[](void *p, std::align_val_t) noexcept { rawFree(p); }
void operator delete(void *p, std::size_t, std::align_val_t) noexcept { rawFree(p); }
void operator delete[](void *p, std::size_t, std::align_val_t) noexcept { rawFree(p); }
