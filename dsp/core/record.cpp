// The vector record: storage rules, growth, the memory hooks, copying,
// appending, comparison and the release of the library's scratch state.
#include <cstring>

#include "dsp/core/scratch.h"
#include "platform/heap.h"

namespace {

dsp_alloc_hook g_alloc_hook = nullptr;
dsp_realloc_hook g_realloc_hook = nullptr;
dsp_free_hook g_free_hook = nullptr;

int32_t (*g_release[static_cast<int>(dsp::ReleaseStep::Count)])() = {};

constexpr int32_t kVersion = 205;

}  // namespace

namespace dsp {

int64_t need_of(int64_t points, int32_t complex_flag) {
    if (points < 0) points = 0;
    const int64_t need = complex_flag ? points * 2 : points;
    if (need > INT32_MAX) return -1;
    if (static_cast<uint64_t>(need) > SIZE_MAX / sizeof(double)) return -1;
    return need;
}

void register_release(ReleaseStep step, int32_t (*release)()) { g_release[static_cast<int>(step)] = release; }

void *raw_alloc(std::size_t bytes) { return plat::heap_alloc(bytes); }
void *raw_realloc(void *p, std::size_t bytes) { return plat::heap_realloc(p, bytes); }
void raw_free(void *p) { plat::heap_free(p); }

}  // namespace dsp

extern "C" {

DSP_API int32_t dsp_lib_init(void) { return 0; }

DSP_API int32_t dsp_lib_alloc(dsp_alloc_hook hook, dsp_alloc_hook *prev) {
    if (prev) *prev = g_alloc_hook;
    g_alloc_hook = hook;
    return 0;
}

DSP_API int32_t dsp_lib_realloc(dsp_realloc_hook hook, dsp_realloc_hook *prev) {
    if (prev) *prev = g_realloc_hook;
    g_realloc_hook = hook;
    return 0;
}

DSP_API int32_t dsp_lib_free(dsp_free_hook hook, dsp_free_hook *prev) {
    if (prev) *prev = g_free_hook;
    g_free_hook = hook;
    return 0;
}

DSP_API int32_t dsp_free_internal(void) {
    for (auto &release : g_release) {
        if (release && release() < 0) return -1;
    }
    return 0;
}

DSP_API int32_t dsp_version(void) { return kVersion; }

DSP_API int32_t dsp_init(dsp_vec *v) {
    if (!v) return 0;
    v->delta = 1.0;
    v->data = nullptr;
    v->capacity = 0;
    v->points = 0;
    v->complex = 0;
    v->reserved = 0;
    return 0;
}

DSP_API int32_t dsp_destroy(dsp_vec *v) {
    if (!v) return 0;
    if (v->capacity > 0) {
        if (g_free_hook)
            g_free_hook(v);
        else
            plat::heap_free(v->data);
    }
    return dsp_init(v);
}

DSP_API int32_t dsp_alloc(dsp_vec *v) {
    if (!v) return -1;
    const int64_t need = dsp::need_of(v);
    if (need < 0) return -1;
    // No need fits any storage, also a borrowed or empty record's capacity
    // below 0.
    if (need <= v->capacity || need == 0) return 0;
    if (g_alloc_hook) {
        g_alloc_hook(v);
    } else {
        if (v->capacity > 0) plat::heap_free(v->data);
        v->data = static_cast<double *>(plat::heap_alloc(static_cast<std::size_t>(need) * sizeof(double)));
    }
    if (!v->data) {
        v->capacity = 0;
        return -1;
    }
    v->capacity = static_cast<int32_t>(need);
    return 0;
}

DSP_API int32_t dsp_realloc(dsp_vec *v, int32_t old_points, int32_t old_complex) {
    if (!v) return -1;
    const int64_t need = dsp::need_of(v);
    if (need < 0) {
        // The storage still holds the old shape: put it back, so an in-place
        // member that cannot grow leaves a record that matches its block.
        v->points = old_points;
        v->complex = old_complex;
        return -1;
    }
    // No need fits any storage, also a borrowed or empty record's capacity
    // below 0.
    if (need <= v->capacity || need == 0) return 0;
    double *borrowed = nullptr;
    if (v->capacity <= 0 && v->data) {
        borrowed = v->data;
        v->data = nullptr;
    }
    if (g_realloc_hook) {
        g_realloc_hook(v, old_points, old_complex);
    } else {
        // A block that is not owned (empty) starts fresh: realloc(null, n).
        double *owned = v->capacity > 0 ? v->data : nullptr;
        v->data = static_cast<double *>(plat::heap_realloc(owned, static_cast<std::size_t>(need) * sizeof(double)));
        if (!v->data && owned) plat::heap_free(owned);
    }
    if (!v->data) {
        v->capacity = 0;
        return -1;
    }
    if (borrowed) {
        int64_t keep = dsp::need_of(old_points, old_complex);
        if (keep < 0 || keep > need) keep = need;
        if (keep > 0) std::memcpy(v->data, borrowed, static_cast<std::size_t>(keep) * sizeof(double));
    }
    v->capacity = static_cast<int32_t>(need);
    return 0;
}

DSP_API int32_t dspu_subvec(const dsp_vec *src, dsp_vec *dst, int32_t start, int32_t count) {
    if (!dsp::readable(src) || !dst) return -1;
    const int32_t n = dsp::count_of(src);
    if (start < 0) start = 0;
    if (count < 0) count = 0;
    if (start > n) start = n;
    if (count > n - start) count = n - start;
    const int w = dsp::width(src);
    const double delta = src->delta;
    const int32_t cplx = src->complex ? 1 : 0;

    // A different record aliasing the source's block must not release it
    // while it grows: copy through an owned temporary instead.
    if (dst != src && dsp::shares(src, dst) && dsp::need_of(count, cplx) > dst->capacity) {
        dsp::ScopedVec tmp;
        if (dspu_subvec(src, tmp.get(), start, count) < 0) return -1;
        return dspu_subvec(tmp.get(), dst, 0, count);
    }

    const double *from = src->data;
    dst->points = count;
    dst->complex = cplx;
    dst->delta = delta;
    if (dsp_alloc(dst) < 0) return -1;
    if (count > 0 && (dst->data != from || start != 0))
        std::memmove(dst->data, from + static_cast<std::size_t>(start) * w,
                     static_cast<std::size_t>(count) * w * sizeof(double));
    return 0;
}

DSP_API int32_t dsp_copy(dsp_vec *dst, const dsp_vec *src) {
    return dspu_subvec(src, dst, 0, INT32_MAX);  // clamped to the source
}

DSP_API int32_t dsp_copy_at_most(dsp_vec *dst, const dsp_vec *src, int32_t count) {
    return dspu_subvec(src, dst, 0, count);
}

DSP_API int32_t dsp_append(dsp_vec *dst, const dsp_vec *src) {
    if (!dsp::readable(dst) || !dsp::readable(src)) return -1;
    // A result that cannot be held fails before dst is widened or resized.
    const int64_t total = int64_t(dsp::count_of(dst)) + (dsp::count_of(src));
    if (dsp::need_of(total, (dst->complex || src->complex) ? 1 : 0) < 0) return -1;
    // Another record over dst's block may describe more of it, or another
    // layout, than dst does; growing and widening dst rewrite or move the
    // block, so its samples are taken out first.
    if (dst != src && dsp::shares(dst, src)) {
        dsp::ScopedVec tmp;
        const int32_t rc = dsp_copy(tmp.get(), src);
        return rc < 0 ? rc : dsp_append(dst, tmp.get());
    }
    // Taken before anything grows, so appending a record to itself gives the
    // record twice.
    const int32_t pos = dsp::count_of(dst);
    const int32_t n = dsp::count_of(src);
    const bool self = dst == src;
    const bool src_cplx = src->complex != 0;
    if (src_cplx && !dst->complex && dspi_rtoc(dst) < 0) return -1;
    const int32_t old_points = dst->points;
    const int32_t old_cplx = dst->complex;
    const double *from = self ? nullptr : src->data;
    dst->points = pos + n;
    if (dsp_realloc(dst, old_points, old_cplx) < 0) return -1;
    if (self) from = dst->data;
    double *to = dst->data;
    if (dst->complex) {
        to += 2 * static_cast<std::size_t>(pos);
        if (src_cplx) {
            std::memmove(to, from, 2 * static_cast<std::size_t>(n) * sizeof(double));
        } else {
            for (int32_t i = 0; i < n; ++i) {
                to[2 * i] = from[i];
                to[2 * i + 1] = 0.0;
            }
        }
    } else {
        std::memmove(to + pos, from, static_cast<std::size_t>(n) * sizeof(double));
    }
    return 0;
}

DSP_API int32_t dsp_cmp(const dsp_vec *a, const dsp_vec *b, double t, int32_t *result) {
    if (!dsp::readable(a) || !dsp::readable(b)) return -1;
    if (a->points != b->points) return -1;
    auto verdict = [t](double d) { return d > t ? 1 : (d < -t ? -1 : 0); };
    int r = verdict(a->delta - b->delta);
    const int32_t n = dsp::count_of(a);
    const double *x = a->data;
    const double *y = b->data;
    for (int32_t i = 0; r == 0 && i < n; ++i) {
        if (a->complex && b->complex) {
            r = verdict(x[2 * i] - y[2 * i]);
            if (r == 0) r = verdict(x[2 * i + 1] - y[2 * i + 1]);
        } else if (a->complex) {
            r = verdict(x[2 * i] - y[i]);
            if (r == 0) r = verdict(x[2 * i + 1]);
        } else if (b->complex) {
            r = verdict(x[i] - y[2 * i]);
            if (r == 0) r = verdict(-y[2 * i + 1]);
        } else {
            r = verdict(x[i] - y[i]);
        }
    }
    if (result) *result = r;
    return 0;
}

}  // extern "C"
