// Fast convolution of dspd_fir.  A block is convolved through transforms of
// one length F with the filter's cached spectrum, in one of two plans:
//
//   sections    overlap-save: each section transforms the L - 1 samples
//               before it (history or earlier block samples) and the next
//               F - L + 1 samples, and keeps the F - L + 1 outputs that do
//               not wrap around.  Every output is exact; F follows the
//               filter length, so the work per sample and the scratch do
//               not grow with the block.
//   whole block the block alone, zero-padded to fir_fft_length(L, N); the
//               caller recomputes directly the outputs that wrap around or
//               that the history reaches.  Taken for short blocks when it
//               costs less than the sections.
//
// Real input is transformed packed as F/2 complex values (two real samples
// to one complex), complex input as F complex values.  The scratch (work
// buffer, spectrum, copy of the taps) is sized exactly for
// the call, so what it holds afterwards stays within 16 L doubles.
#include <cmath>
#include <cstring>

#include "dsp/core/complex.h"
#include "dsp/core/scratch.h"
#include "dsp/filter/fir.h"
#include "dsp/transform/fft.h"

namespace {

// A raw buffer of exactly `doubles` doubles.
struct Buffer {
    double *p = nullptr;
    std::size_t doubles = 0;
    // Resizes (grows or shrinks) to `need` doubles, contents unspecified;
    // false when the memory cannot be had (the old buffer is then kept).
    bool fit(std::size_t need) {
        if (need == doubles) return true;
        void *q = dsp::raw_realloc(p, need * sizeof(double));
        if (!q) return false;
        p = static_cast<double *>(q);
        doubles = need;
        return true;
    }
    void release() {
        dsp::raw_free(p);
        p = nullptr;
        doubles = 0;
    }
};

// Library scratch of the fast path: the copy of the filter whose spectrum
// is cached, the spectrum in the form its path multiplies by (see
// filter_spectrum), and the work buffer.
struct FastScratch {
    static constexpr dsp::ReleaseStep kStep = dsp::ReleaseStep::FirScratch;
    Buffer taps, spectrum, work;
    int32_t taps_points = 0;
    double taps_delta = 0.0;
    int32_t fft_len = 0;  // F of the cached spectrum, 0 when none
    int path = 0;         // w of the input it was made for
    void init() {}
    void release() {
        taps.release();
        spectrum.release();
        work.release();
    }
};

FastScratch &fast() { return dsp::Scratch<FastScratch>::use(); }

// Bit-for-bit equality (so a NaN tap never matches and -0 differs from 0).
bool same_bits(double a, double b) { return a == b && std::signbit(a) == std::signbit(b); }

bool cached_copy_matches(const dsp_vec *filter) {
    if (fast().taps_points != filter->points || !same_bits(fast().taps_delta, filter->delta)) return false;
    const double *c = fast().taps.p;
    for (int32_t i = 0; i < filter->points; ++i)
        if (!same_bits(c[i], filter->data[i])) return false;
    return true;
}

// Doubles of the cached spectrum at transform length f for w doubles per
// input sample.
std::size_t spectrum_doubles(int64_t f, int w) { return static_cast<std::size_t>(w == 1 ? 3 * (f / 2 + 2) : f + 2); }

// The spectrum H of the real filter at length F, in the form the sections
// multiply by.  Both forms take in the unscaled forward transform of the
// section (no 1/F): the products' inverse transform is the convolution.
//
// Complex input: H[k] / F for k = 0 .. F/2 (the bins above are H[F - k]
// conjugated).
//
// Real input, packed as m = F/2 complex values z[n] = x[2n] + j x[2n+1]:
// with Z the transform of z, W = e^(-j 2 pi / F) and, for 1 <= k <= m/2,
// j = m - k, a = Z[k], b = conj Z[j], E = a + b, O = -j (a - b):
//   the block's spectrum X[k] = (E + W^k O) / 2, X[j] = conj(E - W^k O) / 2;
//   Y = H X; the packed result Z' has Z'[k] = E' + j O', Z'[j] = conj E' +
//   j conj O' with E' = (Y[k] + conj Y[j]) / 2, O' = (Y[k] - conj Y[j])
//   conj(W^k) / 2, which comes to
//   E' = P E + Q O,  O' = R E + P O,
//   P = (H[k] + conj H[j]) / 4m, Q = (H[k] - conj H[j]) W^k / 4m,
//   R = (H[k] - conj H[j]) conj(W^k) / 4m.
// Stored as three arrays P, Q, R of m/2 + 1 values each; entry 0 holds
// H[0] / m and H[m] / m for the pair of bin 0 and the Nyquist bin.
int32_t filter_spectrum(const dsp_vec *filter, int32_t fft_len, int w) {
    fast().fft_len = 0;
    if (!fast().spectrum.fit(spectrum_doubles(fft_len, w)) ||
        !fast().taps.fit(static_cast<std::size_t>(filter->points)))
        return -1;
    dsp_vec s;
    dsp_init(&s);
    s.points = fft_len;
    int32_t status = dsp_alloc(&s);
    if (status == 0) {
        std::memcpy(s.data, filter->data, static_cast<std::size_t>(filter->points) * sizeof(double));
        std::memset(s.data + filter->points, 0, static_cast<std::size_t>(fft_len - filter->points) * sizeof(double));
        status = dspi_rfft(&s);  // H / F
    }
    if (status == 0) {
        double *c = fast().spectrum.p;
        const double *h = s.data;
        if (w == 2) {
            for (int32_t i = 0; i < fft_len + 2; ++i) c[i] = h[i];
        } else {
            const int32_t m = fft_len / 2;
            const double quarter = 0.5;  // F / 4m
            double *pp = c, *qq = c + (m + 2), *rr = c + 2 * (m + 2);
            pp[0] = h[0] * 2.0;  // F / m
            pp[1] = h[1] * 2.0;
            qq[0] = h[2 * m] * 2.0;
            qq[1] = h[2 * m + 1] * 2.0;
            rr[0] = rr[1] = 0.0;
            auto put = [&](std::size_t k, double cs, double sn) {
                const int32_t j = m - static_cast<int32_t>(k);
                const double sr = h[2 * k] + h[2 * j], si = h[2 * k + 1] - h[2 * j + 1];  // H[k] + conj H[j]
                const double dr = h[2 * k] - h[2 * j], di = h[2 * k + 1] + h[2 * j + 1];  // H[k] - conj H[j]
                pp[2 * k] = sr * quarter;
                pp[2 * k + 1] = si * quarter;
                // W^k = cs - j sn.
                qq[2 * k] = (dr * cs + di * sn) * quarter;
                qq[2 * k + 1] = (di * cs - dr * sn) * quarter;
                rr[2 * k] = (dr * cs - di * sn) * quarter;
                rr[2 * k + 1] = (di * cs + dr * sn) * quarter;
            };
            dsp::rotation_pairs(static_cast<std::size_t>(m / 2), dsp::kTwoPi / fft_len, put);
        }
    }
    dsp_destroy(&s);
    if (status < 0) return status;
    std::memcpy(fast().taps.p, filter->data, static_cast<std::size_t>(filter->points) * sizeof(double));
    fast().taps_points = filter->points;
    fast().taps_delta = filter->delta;
    fast().fft_len = fft_len;
    fast().path = w;
    return 0;
}

// Complex values in the lanes of T: one (T = double, the same arithmetic
// as dsp::Cx) or several side by side (GCC vector extensions).  The products
// below are written once for all T, so a vector form performs, lane by
// lane, the very operations of the scalar form (no fused multiply-add):
// every instruction set gives the same bits.
template <class T>
struct LaneCx {
    T re, im;
};
template <class T>
inline LaneCx<T> operator+(LaneCx<T> a, LaneCx<T> b) {
    return {a.re + b.re, a.im + b.im};
}
template <class T>
inline LaneCx<T> operator-(LaneCx<T> a, LaneCx<T> b) {
    return {a.re - b.re, a.im - b.im};
}
template <class T>
inline LaneCx<T> operator*(LaneCx<T> a, LaneCx<T> b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
template <class T>
inline LaneCx<T> conj(LaneCx<T> a) {
    return {a.re, -a.im};
}
template <class T>
inline LaneCx<T> half(LaneCx<T> a) {
    return {0.5 * a.re, 0.5 * a.im};
}
template <class T>
inline LaneCx<T> times_i(LaneCx<T> a) {
    return {-a.im, a.re};
}
template <class T>
inline LaneCx<T> times_minus_i(LaneCx<T> a) {
    return {a.im, -a.re};
}

#define DSP_KERNEL inline __attribute__((always_inline))
typedef double v2d __attribute__((vector_size(16)));
typedef double v4d __attribute__((vector_size(32)));

// Lanes of T.
template <class T>
constexpr int lanes_of() {
    return sizeof(T) / sizeof(double);
}

// The complex samples p[0], p[step], p[2 step], ... (step 1 or -1) of an
// interleaved array into the lanes of T, and back: for vectors two
// contiguous loads (or stores) and a shuffle of their lanes.
template <class T>
DSP_KERNEL LaneCx<T> gather(const double *p, int step) {
    if constexpr (lanes_of<T>() == 1) {
        (void)step;
        return {p[0], p[1]};
    } else if constexpr (lanes_of<T>() == 2) {
        typedef long long m2 __attribute__((vector_size(16)));
        T a, b;
        const double *q = step > 0 ? p : p - 2;
        __builtin_memcpy(&a, q, sizeof a);
        __builtin_memcpy(&b, q + 2, sizeof b);
        if (step > 0) return {__builtin_shuffle(a, b, m2{0, 2}), __builtin_shuffle(a, b, m2{1, 3})};
        return {__builtin_shuffle(a, b, m2{2, 0}), __builtin_shuffle(a, b, m2{3, 1})};
    } else {
        typedef long long m4 __attribute__((vector_size(32)));
        T a, b;
        const double *q = step > 0 ? p : p - 6;
        __builtin_memcpy(&a, q, sizeof a);
        __builtin_memcpy(&b, q + 4, sizeof b);
        if (step > 0) return {__builtin_shuffle(a, b, m4{0, 2, 4, 6}), __builtin_shuffle(a, b, m4{1, 3, 5, 7})};
        return {__builtin_shuffle(a, b, m4{6, 4, 2, 0}), __builtin_shuffle(a, b, m4{7, 5, 3, 1})};
    }
}
template <class T>
DSP_KERNEL void scatter(double *p, int step, LaneCx<T> c) {
    if constexpr (lanes_of<T>() == 1) {
        (void)step;
        p[0] = c.re;
        p[1] = c.im;
    } else if constexpr (lanes_of<T>() == 2) {
        typedef long long m2 __attribute__((vector_size(16)));
        const T a = step > 0 ? __builtin_shuffle(c.re, c.im, m2{0, 2}) : __builtin_shuffle(c.re, c.im, m2{1, 3});
        const T b = step > 0 ? __builtin_shuffle(c.re, c.im, m2{1, 3}) : __builtin_shuffle(c.re, c.im, m2{0, 2});
        double *q = step > 0 ? p : p - 2;
        __builtin_memcpy(q, &a, sizeof a);
        __builtin_memcpy(q + 2, &b, sizeof b);
    } else {
        typedef long long m4 __attribute__((vector_size(32)));
        const T a =
            step > 0 ? __builtin_shuffle(c.re, c.im, m4{0, 4, 1, 5}) : __builtin_shuffle(c.re, c.im, m4{3, 7, 2, 6});
        const T b =
            step > 0 ? __builtin_shuffle(c.re, c.im, m4{2, 6, 3, 7}) : __builtin_shuffle(c.re, c.im, m4{1, 5, 0, 4});
        double *q = step > 0 ? p : p - 6;
        __builtin_memcpy(q, &a, sizeof a);
        __builtin_memcpy(q + 4, &b, sizeof b);
    }
}

// The real-input product of the packed section (see filter_spectrum): k
// and m - k are handled together, so the pass works in place; the lanes of
// T take neighbouring k (and so neighbouring m - k downwards).
template <class T>
DSP_KERNEL void real_pair(double *z, const double *c, int32_t m, int32_t k) {
    const int32_t j = m - k;
    const double *pp = c, *qq = c + (m + 2), *rr = c + 2 * (m + 2);
    const LaneCx<T> a = gather<T>(z + 2 * k, 1), b = conj(gather<T>(z + 2 * j, -1));
    const LaneCx<T> e = a + b, o = times_minus_i(a - b);
    const LaneCx<T> p = gather<T>(pp + 2 * k, 1);
    const LaneCx<T> e2 = p * e + gather<T>(qq + 2 * k, 1) * o, o2 = gather<T>(rr + 2 * k, 1) * e + p * o;
    scatter<T>(z + 2 * k, 1, e2 + times_i(o2));
    if (lanes_of<T>() > 1 || j != k) scatter<T>(z + 2 * j, -1, conj(e2) + times_i(conj(o2)));
}

template <class T>
DSP_KERNEL void real_product_t(double *z, const double *c, int32_t m) {
    {
        // k = 0 pairs with itself and with the Nyquist bin m: X[0] and X[m]
        // are real, (Re + Im) z[0] and (Re - Im) z[0] over 2.
        const LaneCx<double> x0{z[0] + z[1], 0.0}, xm{z[0] - z[1], 0.0};
        const LaneCx<double> y0 = gather<double>(c, 1) * x0, ym = gather<double>(c + (m + 2), 1) * xm;
        scatter<double>(z, 1, half(y0 + conj(ym)) + times_i(half(y0 - conj(ym))));
    }
    // Vector groups of k below m/2 (their m - k lie above it), then the rest.
    constexpr int lanes = lanes_of<T>();
    int32_t k = 1;
    for (; k + lanes <= m / 2; k += lanes) real_pair<T>(z, c, m, k);
    for (; k <= m / 2; ++k) real_pair<double>(z, c, m, k);
}

// Complex input: Z[k] <- H[k] Z[k] over the F bins, with the bins above
// F/2 of the real filter's spectrum H[F - k] conjugated.
template <class T>
DSP_KERNEL void complex_product_t(double *z, const double *h, int32_t f) {
    constexpr int lanes = lanes_of<T>();
    const int32_t half_f = f / 2;
    int32_t k = 0;
    for (; k + lanes <= half_f + 1; k += lanes)
        scatter<T>(z + 2 * k, 1, gather<T>(h + 2 * k, 1) * gather<T>(z + 2 * k, 1));
    for (; k <= half_f; ++k) scatter<double>(z + 2 * k, 1, gather<double>(h + 2 * k, 1) * gather<double>(z + 2 * k, 1));
    for (; k + lanes <= f; k += lanes)
        scatter<T>(z + 2 * k, 1, conj(gather<T>(h + 2 * (f - k), -1)) * gather<T>(z + 2 * k, 1));
    for (; k < f; ++k)
        scatter<double>(z + 2 * k, 1, conj(gather<double>(h + 2 * (f - k), 1)) * gather<double>(z + 2 * k, 1));
}

// The spectrum product of one section: w = 1 the real-input product of the
// m = F/2 packed values, w = 2 the complex one of F values.
template <class T>
DSP_KERNEL void product_t(double *z, const double *h, int32_t f, int w) {
    if (w == 1)
        real_product_t<T>(z, h, f / 2);
    else
        complex_product_t<T>(z, h, f);
}

void product_base(double *z, const double *h, int32_t f, int w) {
#if defined(__x86_64__) || defined(__i386__)
    product_t<v2d>(z, h, f, w);
#else
    product_t<double>(z, h, f, w);
#endif
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void product_avx2(double *z, const double *h, int32_t f, int w) {
    product_t<v4d>(z, h, f, w);
}
#endif

void product(double *z, const double *h, int32_t f, int w) {
#if defined(__x86_64__) || defined(__i386__)
    if (dsp::fft_isa_in_force() == dsp::FftIsa::Avx2) return product_avx2(z, h, f, w);
#endif
    product_base(z, h, f, w);
}

// count doubles from src to dst in an explicit loop (the C library's block
// move runs many times slower on some processors when dst lies just past
// src modulo 4096, as the sections' buffers often do), adding v * 0 of
// every value v to the eight sums of *probe on the way: they stay 0 while
// every value is finite and turn NaN otherwise.
void copy_probed(double *__restrict dst, const double *__restrict src, std::size_t count, v2d *probe) {
    std::size_t i = 0;
    v2d p[4] = {probe[0], probe[1], probe[2], probe[3]};
    for (; i + 8 <= count; i += 8) {
        for (int r = 0; r < 4; ++r) {
            v2d a;
            __builtin_memcpy(&a, src + i + 2 * r, sizeof a);
            __builtin_memcpy(dst + i + 2 * r, &a, sizeof a);
            p[r] += a * 0.0;
        }
    }
    for (; i < count; ++i) {
        dst[i] = src[i];
        p[0][0] += src[i] * 0.0;
    }
    for (int r = 0; r < 4; ++r) probe[r] = p[r];
}

bool probe_clear(const v2d *probe) {
    const v2d sum = (probe[0] + probe[1]) + (probe[2] + probe[3]);
    return sum[0] == 0.0 && sum[1] == 0.0;
}

void copy_doubles(double *__restrict dst, const double *__restrict src, std::size_t count) {
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        v2d a, b;
        __builtin_memcpy(&a, src + i, sizeof a);
        __builtin_memcpy(&b, src + i + 2, sizeof b);
        __builtin_memcpy(dst + i, &a, sizeof a);
        __builtin_memcpy(dst + i + 2, &b, sizeof b);
    }
    for (; i < count; ++i) dst[i] = src[i];
}

int64_t pow2_at_least(int64_t m) {
    int64_t f = 1;
    while (f < m) f <<= 1;
    return f;
}

// Doubles the fast path holds after a call at transform length f.
int64_t scratch_doubles(int64_t taps, int64_t f, int w) {
    return static_cast<int64_t>(w) * f + static_cast<int64_t>(spectrum_doubles(f, w)) + taps;
}

// Relative cost of one transform round (forward, product, inverse) of F
// real values (w = 1) or complex values (w = 2), and of one output
// recomputed directly with L taps, in the same unit.  Measured on x86-64
// with AVX2; the choice of plan needs them only roughly.
double round_cost(int64_t f, int w) { return static_cast<double>(w * f) * (std::log2(static_cast<double>(f)) + 4.0); }
double direct_cost(int64_t outputs, int64_t taps, int w) { return 0.25 * static_cast<double>(w * outputs * taps); }

}  // namespace

namespace dsp {

int32_t fir_fft_length(int32_t taps, int32_t n) {
    int64_t k = 0;
    while ((int64_t{1} << k) < n) ++k;
    const int64_t l = taps, nn = n;
    int64_t f = pow2_at_least((l * l > 9 * k * nn) ? l + nn - 1 : nn);
    // The taps must fit the transform (the rule above already ensures this
    // for the lengths that reach the fast path).
    if (f < l) f = pow2_at_least(l + nn - 1);
    return f > 1073741824 ? 0 : static_cast<int32_t>(f);
}

int32_t fir_section_length(int32_t taps, int w) {
    // The largest power of two within the scratch budget of 16 L doubles,
    // and at most 8 L (longer sections save little more per output).
    const int64_t l = taps;
    int64_t f = 4;
    while (2 * f <= 8 * l && scratch_doubles(l, 2 * f, w) <= 16 * l) f *= 2;
    return f <= l - 1 || f > 1073741824 ? 0 : static_cast<int32_t>(f);
}

FirPlan fir_plan(int32_t taps, int32_t n, int w, bool history) {
    const int64_t l = taps, nn = n;
    const int64_t section = fir_section_length(taps, w);
    FirPlan whole{fir_fft_length(taps, n), 0, n};
    if (section == 0) return whole;
    // Sections of F - L + 1 outputs, or one transform holding the whole
    // linear convolution when that is shorter.
    const int64_t one = pow2_at_least(l + nn - 1);
    const int64_t f = one < section ? one : section;
    const int64_t step = f - (l - 1);
    const FirPlan sections{static_cast<int32_t>(f), taps - 1, static_cast<int32_t>(step)};
    if (whole.fft_len == 0 || scratch_doubles(l, whole.fft_len, w) > 16 * l) return sections;
    const int64_t wrapped = l + nn - 1 - whole.fft_len;
    const int64_t redo = history ? l - 1 : (wrapped > 0 ? wrapped : 0);
    const double cost_whole = round_cost(whole.fft_len, w) + direct_cost(redo, l, w);
    const double cost_sections = static_cast<double>((nn + step - 1) / step) * round_cost(f, w);
    return cost_whole < cost_sections ? whole : sections;
}

int32_t fir_fast(const double *x, int32_t n, int w, const dsp_vec *filter, const double *hist, const FirPlan &plan,
                 double *y) {
    const int32_t f = plan.fft_len;
    if (f == 0) return -1;
    if (fast().fft_len != f || fast().path != w || !cached_copy_matches(filter)) {
        const int32_t status = filter_spectrum(filter, f, w);
        if (status < 0) return status;
    }
    // Real input: F/2 complex values; complex input: F.
    const std::size_t points = w == 1 ? static_cast<std::size_t>(f) / 2 : static_cast<std::size_t>(f);
    dsp::FftTables t;
    if (!dsp::fft_tables(points, &t)) return -1;
    if (!fast().work.fit(static_cast<std::size_t>(f) * w)) return -1;
    double *z = fast().work.p;
    const double *h = fast().spectrum.p;
    const std::size_t sw = static_cast<std::size_t>(w) * sizeof(double);
    const int64_t lead = plan.lead;
    v2d probe[4] = {};
    for (int64_t n0 = 0; n0 < n; n0 += plan.step) {
        // Samples n0 - lead .. n0 - lead + F - 1 of [history, block, zeros].
        int64_t at = n0 - lead, filled = 0;
        if (at < 0) {
            const int64_t c = -at;
            if (hist)
                copy_probed(z, hist + (lead - c) * w, static_cast<std::size_t>(c * w), probe);
            else
                std::memset(z, 0, static_cast<std::size_t>(c) * sw);
            filled = c;
            at = 0;
        }
        int64_t c = n - at < f - filled ? n - at : f - filled;
        copy_probed(z + filled * w, x + at * w, static_cast<std::size_t>(c * w), probe);
        if (!probe_clear(probe)) return kFirNonFinite;
        filled += c;
        std::memset(z + filled * w, 0, static_cast<std::size_t>(f - filled) * sw);
        dsp::fft_stages(z, points, t.tw, false);
        dsp::bitrev_permute(z, 2, t.m, t.swaps);
        product(z, h, f, w);
        dsp::fft_stages(z, points, t.tw, true);
        dsp::bitrev_permute(z, 2, t.m, t.swaps);
        const int64_t out = n - n0 < plan.step ? n - n0 : plan.step;
        copy_doubles(y + n0 * w, z + lead * w, static_cast<std::size_t>(out * w));
    }
    return 0;
}

int64_t fir_fast_scratch_doubles() {
    return static_cast<int64_t>(fast().taps.doubles + fast().spectrum.doubles + fast().work.doubles);
}

}  // namespace dsp
