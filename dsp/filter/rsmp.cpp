// Kernel-table interpolation: resamples a stream at any step (input samples
// per output sample) by weighting S consecutive inputs with phases of a
// finely tabulated kernel; the stream's last S samples, the fractional
// position and the consumed count travel in the history record.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "dsp/core/scratch.h"
#include "dsp/filter/history.h"
#include "dsp/filter/rsmp_table.h"

namespace {

// Moves the window start j forward by whole input samples until the
// fractional position t lies in (-1, 0].  The subtraction order matches
// stepping one sample at a time (t - (k - 1) is exact below 2^53), but a huge
// t costs no more than a small one.  j is a whole number kept in a double so
// that a huge step cannot overflow it.
inline void settle(double &t, double &j) {
    if (!(t > 0.0)) return;
    if (t <= 8.0) {
        do {
            t -= 1.0;
            j += 1.0;
        } while (t > 0.0);
        return;
    }
    if (t < 9007199254740992.0) {
        const double k = std::ceil(t);
        t -= k - 1.0;
        t -= 1.0;
        j += k;
        return;
    }
    // Above 2^53 every double is whole and t - 1 == t: land on the sample.
    j += t;
    t = 0.0;
}

// Library-wide caches, released together by dsp_free_internal: the
// phase-major layout of the last table used on a long block, and the tables
// of the built-in kinds for dspd_rsmp2.
//
// Phase-major layout: for phase q = 0 .. P (P itself is only reached by
// rounding, with fraction 0) the S lower values table[1 + q + m P] followed
// by the S differences table[2 + q + m P] - table[1 + q + m P], so an output
// reads 2 S contiguous values instead of S scattered pairs.  The differences
// are the ones the scattered form computes, so both give identical outputs.
// The layout is keyed on a bitwise copy of the table it was made from.
constexpr int32_t kKinds = 5;

struct Caches {
    static constexpr dsp::ReleaseStep kStep = dsp::ReleaseStep::RsmpKernels;
    double *phase_buf = nullptr;  // [table copy: n][phase q: S lower, S diff] ...
    std::size_t phase_doubles = 0;
    int32_t n = 0;
    int32_t s = 0;
    dsp_vec kinds[kKinds];
    void init() {
        for (dsp_vec &v : kinds) dsp_init(&v);
    }
    void release() {
        dsp::raw_free(phase_buf);
        for (dsp_vec &v : kinds) dsp_destroy(&v);
    }
};

// Phase-major layout of the table (n values, span s, p steps), or null when
// it cannot be made (the caller then reads the table directly).
const double *phase_major(const double *table, int32_t n, int32_t s, int32_t p) {
    Caches &c = dsp::Scratch<Caches>::use();
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(double);
    if (c.phase_buf && c.n == n && c.s == s && std::memcmp(c.phase_buf, table, bytes) == 0) return c.phase_buf + n;
    const std::size_t need = static_cast<std::size_t>(n) + static_cast<std::size_t>(p + 1) * 2 * s;
    if (need > c.phase_doubles) {
        dsp::raw_free(c.phase_buf);
        c.phase_buf = static_cast<double *>(dsp::raw_alloc(need * sizeof(double)));
        c.phase_doubles = c.phase_buf ? need : 0;
        c.n = 0;
        if (!c.phase_buf) return nullptr;
    }
    std::memcpy(c.phase_buf, table, bytes);
    c.n = n;
    c.s = s;
    double *ph = c.phase_buf + n;
    const double *k = table + 1;
    for (int32_t q = 0; q <= p; ++q) {
        double *lower = ph + static_cast<std::size_t>(q) * 2 * s;
        for (int32_t m = 0; m < s; ++m) {
            const std::size_t at = static_cast<std::size_t>(q) + static_cast<std::size_t>(m) * p;
            lower[m] = k[at];
            lower[s + m] = q < p || m < s - 1 ? k[at + 1] - k[at] : 0.0;  // past the end: never used
        }
    }
    return ph;
}

// The built-in table of a kind, built once; null when it cannot be built.
const dsp_vec *kind_table(int32_t kind) {
    dsp_vec *t = &dsp::Scratch<Caches>::use().kinds[kind];
    const int32_t points = dsp::rsmp_table_points(kind);
    if (t->points != points) {
        t->points = points;
        if (dspc_rsmp(t, kind) < 0) {
            dsp_destroy(t);
            return nullptr;
        }
    }
    return t;
}

// The loops below are inlined into one dispatcher per instruction set, so
// the same source is compiled for the baseline and, on x86, for AVX2.  They
// use GCC vector extensions (four doubles, lowered to whatever the target
// has); every form adds in the same order (no fused multiply-add), so all
// give the same bits.
#define DSP_RSMP_INLINE inline __attribute__((always_inline))

typedef double v4d __attribute__((vector_size(32), aligned(8)));

#define DSP_RSMP_LOAD4(v, p) __builtin_memcpy(&(v), (p), sizeof(v4d))

// One output: the sum of w[m] x[m] over the S taps, w[m] = lower[m] or, with
// a fraction, lower[m] + diff[m] fr.  The sum runs in four partial sums k
// (taps m = k mod 4; the taps past the last multiple of 4 go to sum 0),
// combined as (sum 0 + sum 1) + (sum 2 + sum 3), so that the additions do
// not wait on each other.  Complex samples use the same weights on both
// parts.
template <bool Complex>
DSP_RSMP_INLINE void dot(const double *lower, const double *diff, double fr, bool lower_only, const double *x,
                         int32_t s, double *y) {
    const v4d frv = v4d{} + fr;
    int32_t m = 0;
    if (!Complex) {
        v4d acc = {}, wv, dv, xv;
        for (; m + 4 <= s; m += 4) {
            DSP_RSMP_LOAD4(wv, lower + m);
            if (!lower_only) {
                DSP_RSMP_LOAD4(dv, diff + m);
                wv = wv + dv * frv;
            }
            DSP_RSMP_LOAD4(xv, x + m);
            acc = acc + wv * xv;
        }
        double a0 = acc[0];
        for (; m < s; ++m) a0 += (lower_only ? lower[m] : lower[m] + diff[m] * fr) * x[m];
        y[0] = (a0 + acc[1]) + (acc[2] + acc[3]);
    } else {
        // lo: (re, im) of sums 0 and 1; hi: of sums 2 and 3.
        v4d lo = {}, hi = {}, wv, dv, xa, xb;
        for (; m + 4 <= s; m += 4) {
            DSP_RSMP_LOAD4(wv, lower + m);
            if (!lower_only) {
                DSP_RSMP_LOAD4(dv, diff + m);
                wv = wv + dv * frv;
            }
            const v4d w01 = {wv[0], wv[0], wv[1], wv[1]};
            const v4d w23 = {wv[2], wv[2], wv[3], wv[3]};
            DSP_RSMP_LOAD4(xa, x + 2 * m);
            DSP_RSMP_LOAD4(xb, x + 2 * m + 4);
            lo = lo + w01 * xa;
            hi = hi + w23 * xb;
        }
        double re = lo[0], im = lo[1];
        for (; m < s; ++m) {
            const double wm = lower_only ? lower[m] : lower[m] + diff[m] * fr;
            re += wm * x[2 * m];
            im += wm * x[2 * m + 1];
        }
        y[0] = (re + lo[2]) + (hi[0] + hi[2]);
        y[1] = (im + lo[3]) + (hi[1] + hi[3]);
    }
}

struct Run {
    const double *table;   // table values from index 1
    const double *phases;  // phase-major layout, or null
    int32_t p;             // table steps per input sample
    int32_t s;             // span
    int32_t mode;
    double step;
    const double *head;  // history followed by the first inputs
    const double *x;     // the block
    double last;         // largest window start inside the block: N - S
    double *wt;          // S weights gathered from the table
};

// Produces up to `want` outputs into y, advancing (t, j); returns the count.
// Tap m weights x[j + m] by the table value at 1 + u + m P, u = -P t: in
// mode 0 (or when u is whole) the value at the lower phase q = floor(u), in
// mode 1 lower + (upper - lower) (u - q).
template <bool Complex>
DSP_RSMP_INLINE int32_t run_body(const Run &r, double &t, double &j, int32_t want, double *y) {
    constexpr int w = Complex ? 2 : 1;
    const double pd = static_cast<double>(r.p);
    const int32_t s = r.s;
    int32_t i = 0;
    for (; i < want; ++i) {
        settle(t, j);
        if (j > r.last) break;
        const int64_t at = static_cast<int64_t>(j);
        const double *x =
            at < 0 ? r.head + static_cast<std::size_t>(at + s) * w : r.x + static_cast<std::size_t>(at) * w;
        // 0 <= u <= P; u == P only by rounding, with fr == 0, and index
        // 1 + P + (S - 1) P = n - 1 is still the last table value.
        const double u = -pd * t;
        const double q = std::floor(u);
        const double fr = u - q;
        const bool lower_only = r.mode == 0 || fr == 0.0;
        double *out = y + static_cast<std::size_t>(i) * w;
        if (r.phases) {
            const double *lower = r.phases + static_cast<std::size_t>(q) * 2 * s;
            dot<Complex>(lower, lower + s, fr, lower_only, x, s, out);
        } else {
            // Gathered weights: the same values the phase-major form computes.
            const double *k = r.table + static_cast<std::size_t>(q);
            for (int32_t m = 0; m < s; ++m) {
                const double *km = k + static_cast<std::size_t>(m) * r.p;
                r.wt[m] = lower_only ? km[0] : km[0] + (km[1] - km[0]) * fr;
            }
            dot<Complex>(r.wt, r.wt, 0.0, true, x, s, out);
        }
        t += r.step;
    }
    return i;
}

int32_t run_base(const Run &r, double &t, double &j, int32_t want, double *y, bool complex) {
    return complex ? run_body<true>(r, t, j, want, y) : run_body<false>(r, t, j, want, y);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) int32_t run_avx2(const Run &r, double &t, double &j, int32_t want, double *y,
                                                 bool complex) {
    return complex ? run_body<true>(r, t, j, want, y) : run_body<false>(r, t, j, want, y);
}
const bool g_avx2 = __builtin_cpu_supports("avx2");
#endif

int32_t run(const Run &r, double &t, double &j, int32_t want, double *y, bool complex) {
#if defined(__x86_64__) || defined(__i386__)
    if (g_avx2) return run_avx2(r, t, j, want, y, complex);
#endif
    return run_base(r, t, j, want, y, complex);
}

// The most outputs a block of n inputs can give from position t at this step:
// output i (position t + i step) has its window inside the block while
// t + i step <= n, so floor((n - t) / step) + 1 of them.  The running
// position gathers rounding of a few units per output, at most
// 8 eps (1 + 2 / step) outputs per output made, which the margin covers.  A
// step of 0 repeats one position: the request alone bounds it.
int32_t outputs_at_most(double t, double step, int32_t n, int32_t want) {
    if (!(step > 0.0)) return want;
    double k = std::floor((static_cast<double>(n) - t) / step) + 1.0;
    if (!(k > 0.0)) k = 0.0;
    const double most = k + 2.0 + k * (8.0 * DBL_EPSILON) * (1.0 + 2.0 / step);
    return most < static_cast<double>(want) ? static_cast<int32_t>(most) : want;
}

// Scratch for the history-plus-block head and the S weights: on the stack
// when small.
struct Head {
    double local[320];
    dsp::ScopedVec rec;
    double *data = nullptr;
    int32_t make(int64_t doubles) {
        if (doubles <= 320) {
            data = local;
            return 0;
        }
        if (doubles > INT32_MAX) return -1;
        rec->points = static_cast<int32_t>(doubles);
        if (dsp_alloc(rec.get()) < 0) return -1;
        data = rec->data;
        return 0;
    }
};

}  // namespace

extern "C" {

DSP_API int32_t dspd_rsmp(const dsp_vec *in, dsp_vec *out, int32_t mode, const dsp_vec *table, double step,
                          dsp_vec *hist) {
    if (!dsp::readable(in) || !out || !dsp::readable(table) || !dsp::history_ok(hist)) return -1;
    if (!(step >= 0.0) || !std::isfinite(step)) return -1;
    if (table->points < 2) return dsp_copy(out, in);
    if (table->complex) return -1;
    const int32_t n = table->points;
    // The span as (int)(value + 0.5), checked before the conversion.
    const double span = table->data[0] + 0.5;
    if (!(span >= 1.0 && span < static_cast<double>(n) - 1.0)) return -1;
    const int32_t s = static_cast<int32_t>(span);
    if ((n - 2) % s != 0) return -1;
    if (mode != 0 && mode != 1) return -1;
    if (mode == 0 && in->complex) return -1;

    const int32_t cplx = in->complex ? 1 : 0;
    const int w = cplx ? 2 : 1;
    const int32_t nin = dsp::count_of(in);
    const int32_t want = dsp::count_of(out);
    if (dsp::history_fit(hist, in->delta, cplx, s + 2) < 0) return -1;
    double t = hist ? hist->data[static_cast<std::size_t>(s) * w] : 0.0;
    // Exactly -1 is accepted: bringing a tiny positive position into (-1, 0]
    // can round to it, the stream then stores it, and it still reads inside
    // the table (phase P, the last value).  Below -1 the phase would not.
    if (!std::isfinite(t) || t < -1.0) return -1;

    // The output grows to what the block can give, not to the request.
    const int32_t room = outputs_at_most(t, step, nin, want);
    dsp::StreamOut so;
    if (dsp::stream_out_begin(&so, out, {in, table, hist}, room, cplx, in->delta * step) < 0)
        return dsp::stream_out_end(&so, -1);

    // head = x[-S] .. x[min(N, S) - 1]: windows that start before the block.
    Head head;
    const int32_t lead = nin < s ? nin : s;
    const int64_t head_doubles = static_cast<int64_t>(s + lead) * w;
    if (head.make(head_doubles + s) < 0) return dsp::stream_out_end(&so, -1);
    const std::size_t hist_doubles = static_cast<std::size_t>(s) * w;
    if (hist)
        std::memcpy(head.data, hist->data, hist_doubles * sizeof(double));
    else
        std::memset(head.data, 0, hist_doubles * sizeof(double));
    if (lead > 0) std::memcpy(head.data + hist_doubles, in->data, static_cast<std::size_t>(lead) * w * sizeof(double));

    // Long runs read the phase-major layout (its lookup compares the whole
    // table); short ones read the table directly.  The outputs are the same.
    const int32_t p = (n - 2) / s;
    const bool long_run = room >= 64 && static_cast<int64_t>(p + 1) * 2 * s <= (int64_t(1) << 22);
    const double *phases = long_run ? phase_major(table->data, n, s, p) : nullptr;
    const Run r{table->data + 1,
                phases,
                p,
                s,
                mode,
                step,
                head.data,
                in->data,
                static_cast<double>(nin) - static_cast<double>(s),
                head.data + head_doubles};
    double j = -static_cast<double>(s);
    const int32_t made = run(r, t, j, room, so.dst->data, cplx != 0);
    so.dst->points = made;

    if (hist) {
        settle(t, j);
        if (j > r.last) {
            t += j - r.last;
            j = r.last;
        }
        const int64_t at = static_cast<int64_t>(j);
        const double *from =
            at < 0 ? head.data + static_cast<std::size_t>(at + s) * w : in->data + static_cast<std::size_t>(at) * w;
        double *h = hist->data;
        std::memmove(h, from, hist_doubles * sizeof(double));
        h[hist_doubles] = t;
        h[hist_doubles + w] = j + static_cast<double>(s);
        if (cplx) {
            h[hist_doubles + 1] = 0.0;
            h[hist_doubles + 3] = 0.0;
        }
    }
    return dsp::stream_out_end(&so);
}

DSP_API int32_t dspd_rsmp2(const dsp_vec *in, dsp_vec *out, int32_t mode, int32_t kind, double step, dsp_vec *hist) {
    // The table of each kind is built once and kept (building the span-13
    // table costs far more than interpolating a block of thousands of
    // samples); the results equal those of a table built for the call.
    if (dsp::rsmp_table_points(kind) < 0) return -1;
    const dsp_vec *table = kind_table(kind);
    if (!table) return -1;
    return dspd_rsmp(in, out, mode, table, step, hist) < 0 ? -1 : 0;
}

}  // extern "C"
