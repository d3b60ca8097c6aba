// Streaming FIR filtering: dspd_fir (direct and one-block fast convolution)
// and dspd_sfir (filters given by their first half).
//
// Every output is y[n] = sum_j f[j] x[n - j] over the block preceded by the
// stream's history (the last L - 1 input samples of earlier blocks).  The
// direct kernels keep a run of outputs in registers and walk the taps, so
// the inner loops vectorise without reordering any sum; the first L - 1
// outputs, whose taps reach into the history, are computed the same way
// from a small joined buffer [history, head of the block].
#include "dsp/filter/fir.h"

#include <algorithm>
#include <cstring>

#include "dsp/core/scratch.h"
#include "dsp/filter/history.h"

namespace {

// Library scratch of the streaming filter: the expanded full filter of
// dspd_sfir and the raw buffer that joins history and block head.
struct StreamScratch {
    static constexpr dsp::ReleaseStep kStep = dsp::ReleaseStep::StreamFir;
    dsp_vec expanded;
    double *join = nullptr;
    std::size_t join_doubles = 0;
    void init() { dsp_init(&expanded); }
    void release() {
        dsp_destroy(&expanded);
        dsp::raw_free(join);
    }
};

StreamScratch &stream_scratch() { return dsp::Scratch<StreamScratch>::use(); }

double *join_buffer(std::size_t doubles) {
    StreamScratch &g = stream_scratch();
    if (doubles > g.join_doubles) {
        void *p = dsp::raw_realloc(g.join, doubles * sizeof(double));
        if (!p) return nullptr;
        g.join = static_cast<double *>(p);
        g.join_doubles = doubles;
    }
    return g.join;
}

// The kernels are inlined into one dispatcher per instruction set (below),
// so the same source is compiled for the baseline and, on x86, for AVX2.
// A run of R vectors V of consecutive outputs (GCC vector extensions: two
// doubles for SSE2, four for AVX2, a plain double elsewhere) stays in
// registers while the taps are walked.  Each output's sum runs over the taps in the same order in every
// form (no fused multiply-add), so all forms give the same bits.
#define DSP_KERNEL inline __attribute__((always_inline))

typedef double v2d __attribute__((vector_size(16), aligned(8)));
typedef double v4d __attribute__((vector_size(32), aligned(8)));
#define DSP_LOADV(v, p) __builtin_memcpy(&(v), (p), sizeof(v))
#define DSP_STOREV(p, v) __builtin_memcpy((p), &(v), sizeof(v))

// y[d] = sum_j f[j] s[d - j w] for the doubles d = 0 .. count - 1: real taps
// on real samples (w = 1) or on both parts of complex samples (w = 2).
template <class V, int R>
DSP_KERNEL void conv_real_taps(double *__restrict y, const double *__restrict s, int64_t count,
                               const double *__restrict f, int32_t taps, int w) {
    constexpr int lanes = sizeof(V) / sizeof(double), run = lanes * R;
    int64_t d = 0;
    for (; d + run <= count; d += run) {
        V acc[R], v;
        const double *sd = s + d;
        const V f0 = V{} + f[0];
        for (int r = 0; r < R; ++r) {
            DSP_LOADV(v, sd + lanes * r);
            acc[r] = f0 * v;
        }
        for (int32_t j = 1; j < taps; ++j) {
            const V fj = V{} + f[j];
            const double *sj = sd - static_cast<int64_t>(j) * w;
            for (int r = 0; r < R; ++r) {
                DSP_LOADV(v, sj + lanes * r);
                acc[r] += fj * v;
            }
        }
        for (int r = 0; r < R; ++r) DSP_STOREV(y + d + lanes * r, acc[r]);
    }
    for (; d < count; ++d) {
        double acc = f[0] * s[d];
        for (int32_t j = 1; j < taps; ++j) acc += f[j] * s[d - static_cast<int64_t>(j) * w];
        y[d] = acc;
    }
}

// The paired form for a mirrored filter of L taps given by c[0 .. P-1]:
// each tap pair multiplies the sum (or, antisymmetric, the difference) of
// its two samples; the centre tap of an odd filter is applied alone.
template <class V, int R, bool Anti>
DSP_KERNEL void conv_paired(double *__restrict y, const double *__restrict s, int64_t count, const double *__restrict c,
                            int32_t half, bool odd, int w) {
    constexpr int lanes = sizeof(V) / sizeof(double), run = lanes * R;
    const int32_t taps = odd ? 2 * half - 1 : 2 * half;
    const int32_t pairs = odd ? half - 1 : half;
    const int64_t last = static_cast<int64_t>(taps - 1) * w;
    const int64_t centre = static_cast<int64_t>(half - 1) * w;
    int64_t d = 0;
    for (; d + run <= count; d += run) {
        V acc[R], a, b;
        const double *sd = s + d;
        const V cc = V{} + (odd ? c[half - 1] : 0.0);
        for (int r = 0; r < R; ++r) {
            DSP_LOADV(a, sd + lanes * r - centre);
            acc[r] = odd ? cc * a : V{};
        }
        for (int32_t j = 0; j < pairs; ++j) {
            const V cj = V{} + c[j];
            const double *near = sd - static_cast<int64_t>(j) * w;
            const double *far = sd - (last - static_cast<int64_t>(j) * w);
            for (int r = 0; r < R; ++r) {
                DSP_LOADV(a, near + lanes * r);
                DSP_LOADV(b, far + lanes * r);
                acc[r] += cj * (Anti ? a - b : a + b);
            }
        }
        for (int r = 0; r < R; ++r) DSP_STOREV(y + d + lanes * r, acc[r]);
    }
    for (; d < count; ++d) {
        double acc = odd ? c[half - 1] * s[d - centre] : 0.0;
        for (int32_t j = 0; j < pairs; ++j) {
            const int64_t o = static_cast<int64_t>(j) * w;
            acc += c[j] * (Anti ? s[d - o] - s[d - (last - o)] : s[d - o] + s[d - (last - o)]);
        }
        y[d] = acc;
    }
}

// Complex taps: y[n] = sum_j f[j] s[n - j] in complex arithmetic for n =
// 0 .. count - 1 samples; s real (w = 1) or complex (w = 2).
DSP_KERNEL void conv_complex_taps(double *__restrict y, const double *__restrict s, int64_t count,
                                  const double *__restrict f, int32_t taps, int w) {
    for (int64_t n = 0; n < count; ++n) {
        double re = 0.0, im = 0.0;
        for (int32_t j = 0; j < taps; ++j) {
            const double fr = f[2 * j], fi = f[2 * j + 1];
            const double *x = s + (n - j) * w;
            if (w == 2) {
                re += fr * x[0] - fi * x[1];
                im += fr * x[1] + fi * x[0];
            } else {
                re += fr * x[0];
                im += fi * x[0];
            }
        }
        y[2 * n] = re;
        y[2 * n + 1] = im;
    }
}

// The taps of one call: a full filter, or a half filter run in paired form.
struct Taps {
    const double *f;
    int32_t taps;       // full length L
    bool complex_taps;  // only for full filters
    bool paired;
    int32_t half;
    bool odd;
    bool anti;
};

// Outputs 0 .. count - 1 (samples) from s, where s[-(L-1) w ..] are valid.
template <class V, int R>
DSP_KERNEL void convolve_body(double *y, const double *s, int64_t count, const Taps &t, int w) {
    if (t.complex_taps) {
        conv_complex_taps(y, s, count, t.f, t.taps, w);
    } else if (!t.paired) {
        conv_real_taps<V, R>(y, s, count * w, t.f, t.taps, w);
    } else if (t.anti) {
        conv_paired<V, R, true>(y, s, count * w, t.f, t.half, t.odd, w);
    } else {
        conv_paired<V, R, false>(y, s, count * w, t.f, t.half, t.odd, w);
    }
}

// Baseline: runs of 16 outputs in 8 SSE2 registers on x86, of 8 outputs in
// 8 floating-point registers elsewhere.
void convolve_base(double *y, const double *s, int64_t count, const Taps &t, int w) {
#if defined(__x86_64__) || defined(__i386__)
    convolve_body<v2d, 8>(y, s, count, t, w);
#else
    convolve_body<double, 8>(y, s, count, t, w);
#endif
}

#if defined(__x86_64__) || defined(__i386__)
// AVX2: runs of 32 outputs (8 registers of 4 doubles).
__attribute__((target("avx2"))) void convolve_avx2(double *y, const double *s, int64_t count, const Taps &t, int w) {
    convolve_body<v4d, 8>(y, s, count, t, w);
}
bool detect_avx2() {
    __builtin_cpu_init();  // may run before the runtime's own constructors
    return __builtin_cpu_supports("avx2");
}
const bool g_avx2 = detect_avx2();
#endif

void convolve(double *y, const double *s, int64_t count, const Taps &t, int w) {
    if (count <= 0) return;
#if defined(__x86_64__) || defined(__i386__)
    if (g_avx2) return convolve_avx2(y, s, count, t, w);
#endif
    convolve_base(y, s, count, t, w);
}

// The first `head` outputs, whose taps reach before the block: joined from
// the first L - 1 history samples (zeros without a history) and the first
// `head` input samples.  Returns the joined buffer (L - 1 + head samples) or
// null when it cannot be allocated.
double *convolve_head(double *y, const double *x, int32_t head, const dsp_vec *hist, const Taps &t, int w) {
    const std::size_t keep = static_cast<std::size_t>(t.taps - 1) * w;
    const std::size_t doubles = keep + static_cast<std::size_t>(head) * w;
    double *join = join_buffer(doubles > 0 ? doubles : 1);
    if (!join) return nullptr;
    if (hist && keep > 0)
        std::memcpy(join, hist->data, keep * sizeof(double));
    else
        std::memset(join, 0, keep * sizeof(double));
    if (head > 0) std::memcpy(join + keep, x, static_cast<std::size_t>(head) * w * sizeof(double));
    convolve(y, join + keep, head, t, w);
    return join;
}

// The new history: the last L - 1 samples of [history, block].
void update_history(dsp_vec *hist, const double *x, int32_t n, const double *join, int32_t taps, int w) {
    if (!hist || taps < 2) return;
    const int32_t keep = taps - 1;
    const double *from = n >= keep ? x + static_cast<int64_t>(n - keep) * w : join + static_cast<int64_t>(n) * w;
    std::memmove(hist->data, from, static_cast<std::size_t>(keep) * w * sizeof(double));
}

// True when none of the `count` doubles is NaN or infinite (x * 0 is 0 for
// finite x and NaN otherwise).
bool all_finite(const double *x, int64_t count) {
    double probe = 0.0;
    for (int64_t i = 0; i < count; ++i) probe += x[i] * 0.0;
    return probe == 0.0;
}

// The body of a streaming call after the frame: the head from the joined
// buffer, the rest from the block itself (or, on the fast path, from the
// circular convolution with the wrap-around and history region redone).
int32_t run_stream(const dsp_vec *in, dsp_vec *out, const Taps &t, dsp_vec *hist, bool fast, const dsp_vec *filter) {
    const int32_t n = dsp::count_of(in);
    const int w = dsp::width(in);
    const int out_w = (in->complex || t.complex_taps) ? 2 : 1;
    if (dsp::history_fit(hist, in->delta, in->complex, t.taps - 1) < 0) return -1;
    dsp::StreamOut so;
    int32_t status = dsp::stream_out_begin(&so, out, {in, filter, hist}, n, out_w == 2, in->delta);
    if (status < 0) return dsp::stream_out_end(&so, status);
    double *y = so.dst->data;
    const double *x = in->data;
    int32_t head = std::min(n, t.taps - 1);
    if (fast) {
        const dsp::FirPlan plan = dsp::fir_plan(t.taps, n, w, hist != nullptr);
        status = dsp::fir_fast(x, n, w, filter, hist ? hist->data : nullptr, plan, y);
        if (status < 0) return dsp::stream_out_end(&so, status);
        if (status == dsp::kFirNonFinite) {
            fast = false;
        } else if (plan.lead > 0) {
            // Sections: every output exact, the history already used.
            update_history(hist, x, n, nullptr, t.taps, w);
            return dsp::stream_out_end(&so, 0);
        } else {
            const int64_t wrapped = static_cast<int64_t>(t.taps) + n - 1 - plan.fft_len;
            if (!hist) head = static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(wrapped, head)));
        }
    }
    const double *join = convolve_head(y, x, head, hist, t, w);
    if (!join) return dsp::stream_out_end(&so, -1);
    if (!fast && n > head)
        convolve(y + static_cast<int64_t>(head) * out_w, x + static_cast<int64_t>(head) * w, n - head, t, w);
    update_history(hist, x, n, join, t.taps, w);
    return dsp::stream_out_end(&so, 0);
}

}  // namespace

namespace dsp {

FirPath fir_path(int32_t taps, int32_t n, int32_t input_complex, int32_t filter_complex) {
    if (filter_complex || n < taps - 1) return FirPath::Direct;
    return taps > (input_complex ? 35 : 45) ? FirPath::Fast : FirPath::Direct;
}

}  // namespace dsp

extern "C" {

DSP_API int32_t dspd_fir(const dsp_vec *in, dsp_vec *out, const dsp_vec *filter, dsp_vec *hist) {
    if (!dsp::readable(in) || !out || !dsp::readable(filter) || !dsp::history_ok(hist)) return -1;
    if (filter->points < 1) return dsp_copy(out, in);
    const int32_t n = dsp::count_of(in);
    Taps t{filter->data, filter->points, filter->complex != 0, false, 0, false, false};
    // The transform spreads a NaN or infinite tap over every output, where
    // the sum keeps it to the outputs of its own tap: such filters are
    // convolved directly (the fast path finds such samples itself).
    const bool fast = dsp::fir_path(filter->points, n, in->complex, filter->complex) == dsp::FirPath::Fast &&
                      all_finite(filter->data, filter->points);
    return run_stream(in, out, t, hist, fast, filter);
}

DSP_API int32_t dspd_sfir(const dsp_vec *in, dsp_vec *out, const dsp_vec *half, int32_t odd, int32_t antisymmetric,
                          dsp_vec *hist) {
    if (!dsp::readable(in) || !out || !dsp::readable(half) || !dsp::history_ok(hist)) return -1;
    const int32_t p = half->points;
    if (p < 1) return dsp_copy(out, in);
    if (p > (odd ? 1073741824 : 1073741823)) return -1;  // the full filter would not fit a record
    const int32_t taps = odd ? 2 * p - 1 : 2 * p;
    const int32_t n = dsp::count_of(in);
    if (!half->complex && taps <= 60 && n >= taps - 1) {
        Taps t{half->data, taps, false, true, p, odd != 0, antisymmetric != 0};
        return run_stream(in, out, t, hist, false, half);
    }
    // Expanded into the library's record: c[0] .. c[P-1], then the mirror
    // image (without the centre for odd filters), negated when antisymmetric.
    dsp_vec *full = &stream_scratch().expanded;
    full->points = taps;
    full->complex = half->complex ? 1 : 0;
    full->delta = half->delta;
    if (dsp_alloc(full) < 0) return -1;
    const int w = dsp::width(half);
    const double sign = antisymmetric ? -1.0 : 1.0;
    std::memcpy(full->data, half->data, static_cast<std::size_t>(p) * w * sizeof(double));
    for (int32_t i = p; i < taps; ++i) {
        const int32_t src = taps - 1 - i;
        for (int c = 0; c < w; ++c) full->data[i * w + c] = sign * half->data[src * w + c];
    }
    return dspd_fir(in, out, full, hist);
}

}  // extern "C"
