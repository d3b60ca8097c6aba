// Rearranging utilities: widening to complex, zeroing and zero padding, and
// the reordering of samples (reversal, shifts, shuffling, sorting, rotations).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/core/random.h"
#include "dsp/core/sample_map.h"

namespace {

using dsp::count_of;
using dsp::Cx;

struct Layout {
    int32_t scaling;
    int32_t placement;
};

// Only the scaling and placement fields are read; other bits are ignored.
bool parse_options(int32_t options, Layout *lay) {
    lay->scaling = options & DSP_ZPAD_SCALE_MASK;
    lay->placement = options & DSP_ZPAD_PLACE_MASK;
    if (lay->scaling > DSP_ZPAD_SCALE_NONE) return false;
    return lay->placement == DSP_ZPAD_FRONT || lay->placement == DSP_ZPAD_CENTRE || lay->placement == DSP_ZPAD_END ||
           lay->placement == DSP_ZPAD_SPLIT;
}

// Offset of a short run of `shorter` samples centred in `longer`: half the
// difference, plus one when the longer length is even and the shorter odd.
int32_t centre_offset(int32_t longer, int32_t shorter) {
    return (longer - shorter) / 2 + ((longer % 2 == 0 && shorter % 2 == 1) ? 1 : 0);
}

// Where the `shorter` samples sit inside the `longer` layout: a first run of
// `head` samples at `head_at` and, for the spectrum split only, the other
// `tail` samples ending the layout.
struct Runs {
    int32_t head, head_at, tail, tail_at;
};

Runs runs_of(int32_t placement, int32_t longer, int32_t shorter) {
    Runs r{shorter, 0, 0, longer};
    if (placement == DSP_ZPAD_CENTRE) r.head_at = centre_offset(longer, shorter);
    if (placement == DSP_ZPAD_END) r.head_at = longer - shorter;
    if (placement == DSP_ZPAD_SPLIT) {
        r.head = shorter - shorter / 2;
        r.tail = shorter / 2;
        r.tail_at = longer - r.tail;
    }
    return r;
}

// Factor for changing the length from `from` to `to` samples (1 when the
// code says none or a length is 0).
double scale_factor(int32_t scaling, int32_t to, int32_t from) {
    if (scaling == DSP_ZPAD_SCALE_NONE || to <= 0 || from <= 0) return 1.0;
    const double ratio = static_cast<double>(to) / static_cast<double>(from);
    if (scaling == DSP_ZPAD_SCALE_ROOT) return std::sqrt(ratio);
    return scaling == DSP_ZPAD_SCALE_RATIO ? ratio : 1.0;
}

// Sample-indexed helpers over a record's doubles (w doubles per sample).
void move_samples(double *x, int32_t from, int32_t to, int32_t count, int w) {
    if (count > 0 && from != to)
        std::memmove(x + std::size_t(to) * w, x + std::size_t(from) * w, std::size_t(count) * w * sizeof(double));
}

void zero_samples(double *x, int32_t begin, int32_t end, int w) {
    if (end > begin) std::memset(x + std::size_t(begin) * w, 0, std::size_t(end - begin) * w * sizeof(double));
}

void scale_samples(double *x, int32_t begin, int32_t count, int w, double factor) {
    double *p = x + std::size_t(begin) * w;
    const std::size_t len = std::size_t(count > 0 ? count : 0) * w;
    for (std::size_t i = 0; i < len; ++i) p[i] *= factor;
}

// Ascending order with NaN after every number (and NaNs equivalent), a
// strict weak order even for data that contains NaN.
bool total_less(double a, double b) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

// Rotates the samples left by k_of(n) places, n the record's count.
template <class K>
int32_t rotate_left(dsp_vec *v, K k_of) {
    if (!dsp::readable(v)) return -1;
    const int32_t n = count_of(v);
    const int32_t k = k_of(n);
    if (n == 0 || k % n == 0) return 0;
    const int w = dsp::width(v);
    double *x = v->data;
    std::rotate(x, x + std::size_t(k) * w, x + std::size_t(n) * w);
    return 0;
}

}  // namespace

extern "C" {

DSP_API int32_t dspi_rtoc(dsp_vec *v) {
    if (!dsp::readable(v)) return -1;
    if (v->complex) return 0;
    const int32_t n = dsp::count_of(v);
    const int32_t old_points = v->points;
    v->complex = 1;
    if (dsp_realloc(v, old_points, 0) < 0) return -1;
    double *x = v->data;
    for (int32_t i = n - 1; i >= 0; --i) {
        x[2 * i] = x[i];
        x[2 * i + 1] = 0.0;
    }
    return 0;
}

DSP_API int32_t dspi_zpad(dsp_vec *v, int32_t m) {
    if (!dsp::readable(v)) return -1;
    const int32_t n = dsp::count_of(v);
    if (m <= n) return 0;
    if (dsp::need_of(m, v->complex) < 0) return -1;
    const int32_t old_points = v->points;
    v->points = m;
    if (dsp_realloc(v, old_points, v->complex) < 0) return -1;
    const int w = dsp::width(v);
    std::memset(v->data + static_cast<std::size_t>(n) * w, 0, static_cast<std::size_t>(m - n) * w * sizeof(double));
    return 0;
}

DSP_API int32_t dspi_zero(dsp_vec *v) {
    if (!v) return -1;
    const int64_t need = dsp::need_of(v);
    if (need <= 0) return 0;
    // Owned or empty storage grows as zero padding of an empty record would
    // (through dsp_realloc, nothing to keep); a borrowed block is the
    // caller's and is zeroed where it is.
    const bool borrowed = v->capacity <= 0 && v->data != nullptr;
    if (!borrowed && dsp_realloc(v, 0, v->complex) < 0) return -1;
    std::memset(v->data, 0, static_cast<std::size_t>(need) * sizeof(double));
    return 0;
}

DSP_API int32_t dspi_zpad2(dsp_vec *v, int32_t m, int32_t options) {
    if (!dsp::readable(v)) return -1;
    const int32_t n = count_of(v);
    if (m <= n) return 0;
    Layout lay;
    if (!parse_options(options, &lay)) return -1;
    if (dsp::need_of(m, v->complex) < 0) return -1;
    const int32_t old_points = v->points;
    v->points = m;
    if (dsp_realloc(v, old_points, v->complex) < 0) return -1;
    const Runs r = runs_of(lay.placement, m, n);
    const int32_t head = r.head, at = r.head_at, tail = r.tail, tail_at = r.tail_at;
    const int w = dsp::width(v);
    double *x = v->data;
    // Move the tail first (it goes furthest), then the head; both moves go
    // towards higher addresses, memmove handles the overlap.
    move_samples(x, head, tail_at, tail, w);
    move_samples(x, 0, at, head, w);
    zero_samples(x, 0, at, w);
    zero_samples(x, at + head, tail_at, w);
    const double factor = scale_factor(lay.scaling, m, n);
    if (factor != 1.0) {
        scale_samples(x, at, head, w, factor);
        scale_samples(x, tail_at, tail, w, factor);
    }
    return 0;
}

DSP_API int32_t dspi_unzpad(dsp_vec *v, int32_t m, int32_t options) {
    if (!dsp::readable(v)) return -1;
    // Checked in the order of dspi_zpad2: a length that needs no change
    // succeeds before the options are looked at.
    if (m < 0) return -1;
    const int32_t n = count_of(v);
    if (m >= n) return 0;
    Layout lay;
    if (!parse_options(options, &lay)) return -1;
    const Runs r = runs_of(lay.placement, n, m);
    const int w = dsp::width(v);
    double *x = v->data;
    // Both moves go towards lower addresses: the head first, then the tail
    // right behind it.
    move_samples(x, r.head_at, 0, r.head, w);
    move_samples(x, r.tail_at, r.head, r.tail, w);
    v->points = m;
    const double factor = scale_factor(lay.scaling, m, n);
    if (factor != 1.0) scale_samples(x, 0, m, w, factor);
    return 0;
}

DSP_API int32_t dspi_zinter(dsp_vec *v) {
    if (!dsp::readable(v)) return -1;
    const int32_t n = count_of(v);
    if (n == 0) return 0;
    if (dsp::need_of(2 * int64_t(n), v->complex) < 0) return -1;
    v->delta *= 0.5;
    v->points = 2 * n;
    if (dsp_realloc(v, n, v->complex) < 0) return -1;
    const int w = dsp::width(v);
    double *x = v->data;
    for (int32_t i = n - 1; i >= 0; --i) {
        move_samples(x, i, 2 * i, 1, w);
        zero_samples(x, 2 * i + 1, 2 * i + 2, w);
    }
    return 0;
}

DSP_API int32_t dspi_rev(dsp_vec *v) {
    if (!dsp::readable(v)) return -1;
    const int32_t n = count_of(v);
    double *x = v->data;
    if (v->complex) {
        Cx *z = reinterpret_cast<Cx *>(x);
        std::reverse(z, z + n);
    } else {
        std::reverse(x, x + n);
    }
    return 0;
}

DSP_API int32_t dspi_shift(dsp_vec *v, int32_t k) {
    if (!dsp::readable(v)) return -1;
    const int32_t n = count_of(v);
    if (k <= 0 || n == 0) return 0;
    if (k > n) k = n;
    move_samples(v->data, k, 0, n - k, dsp::width(v));
    v->points = n - k;
    return 0;
}

DSP_API int32_t dspi_shuffle(dsp_vec *v) {
    if (!dsp::readable(v)) return -1;
    const int32_t n = count_of(v);
    const int w = dsp::width(v);
    double *x = v->data;
    for (int32_t i = 0; i + 1 < n; ++i) {
        const int32_t j = dsp::rand_int31() % (n - i);
        if (j == 0) continue;
        for (int part = 0; part < w; ++part) std::swap(x[i * w + part], x[(i + j) * w + part]);
    }
    return 0;
}

DSP_API int32_t dspi_sort(dsp_vec *v) {
    if (!dsp::readable(v)) return -1;
    const int32_t n = count_of(v);
    double *x = v->data;
    if (!v->complex) {
        std::sort(x, x + n, total_less);
        return 0;
    }
    Cx *z = reinterpret_cast<Cx *>(x);
    // Ranked by the squared magnitude of the clamped components, so anything
    // beyond the clamp still ranks above every smaller magnitude.
    std::sort(z, z + n, [](const Cx &a, const Cx &b) {
        const double ma = dsp::magsq_of_clamped(a), mb = dsp::magsq_of_clamped(b);
        if (total_less(ma, mb)) return true;
        if (total_less(mb, ma)) return false;
        if (total_less(a.re, b.re)) return true;
        if (total_less(b.re, a.re)) return false;
        return total_less(a.im, b.im);
    });
    return 0;
}

DSP_API int32_t dspi_swap_halves(dsp_vec *v) {
    return rotate_left(v, [](int32_t n) { return n - n / 2; });
}

DSP_API int32_t dspi_swap_halves2(dsp_vec *v) {
    return rotate_left(v, [](int32_t n) { return n / 2; });
}

DSP_API int32_t dspi_timesi(dsp_vec *v) {
    return dsp::apply_complex(
        v,
        [](double x) {
            return Cx{0.0, x};
        },
        [](Cx z) {
            return Cx{-z.im, z.re};
        });
}

}  // extern "C"
