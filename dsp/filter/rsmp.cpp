// Kernel-table interpolation: resamples a stream at any step (input samples
// per output sample) by weighting S consecutive inputs with phases of a
// finely tabulated kernel; the stream's last S samples, the fractional
// position and the consumed count travel in the history record.
#include "dsp/filter/history.h"
#include "dsp/filter/rsmp_table.h"

#include <cmath>
#include <cstring>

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

// One output sample: taps lo[m * P] (mode 0 or fr == 0) or the linear
// interpolation towards lo[m * P + 1], applied to x[0 .. S-1].
template <bool Complex, bool Interp>
inline void tap(const double *lo, int32_t p, int32_t s, double fr, const double *x, double *y) {
    double re = 0.0;
    double im = 0.0;
    for (int32_t m = 0; m < s; ++m) {
        const double *k = lo + static_cast<std::size_t>(m) * p;
        double wgt = k[0];
        if (Interp) wgt = k[0] + (k[1] - k[0]) * fr;
        if (Complex) {
            re += wgt * x[2 * m];
            im += wgt * x[2 * m + 1];
        } else {
            re += wgt * x[m];
        }
    }
    y[0] = re;
    if (Complex) y[1] = im;
}

struct Run {
    const double *table;  // table values from index 1
    int32_t p;            // table steps per input sample
    int32_t s;            // span
    int32_t mode;
    double step;
    const double *head;   // history followed by the first inputs
    const double *x;      // the block
    double last;          // largest window start inside the block: N - S
};

// Produces up to `want` outputs into y, advancing (t, j); returns the count.
template <bool Complex>
int32_t run(const Run &r, double &t, double &j, int32_t want, double *y) {
    constexpr int w = Complex ? 2 : 1;
    const double pd = static_cast<double>(r.p);
    int32_t i = 0;
    for (; i < want; ++i) {
        settle(t, j);
        if (j > r.last) break;
        const int64_t at = static_cast<int64_t>(j);
        const double *x = at < 0 ? r.head + static_cast<std::size_t>(at + r.s) * w
                                 : r.x + static_cast<std::size_t>(at) * w;
        // 0 <= u <= P; u == P only by rounding, with fr == 0, and index
        // 1 + P + (S - 1) P = n - 1 is still the last table value.
        const double u = -pd * t;
        const double q = std::floor(u);
        const double fr = u - q;
        const double *lo = r.table + static_cast<std::size_t>(q);
        if (r.mode == 0 || fr == 0.0)
            tap<Complex, false>(lo, r.p, r.s, fr, x, y + static_cast<std::size_t>(i) * w);
        else
            tap<Complex, true>(lo, r.p, r.s, fr, x, y + static_cast<std::size_t>(i) * w);
        t += r.step;
    }
    return i;
}

// Scratch for the history-plus-block head: on the stack when small.
struct Head {
    double local[256];
    dsp_vec rec;
    double *data = nullptr;
    int32_t make(int64_t doubles) {
        dsp_init(&rec);
        if (doubles <= 256) {
            data = local;
            return 0;
        }
        rec.points = static_cast<int32_t>(doubles);
        if (dsp_alloc(&rec) < 0) return -1;
        data = rec.data;
        return 0;
    }
    ~Head() { dsp_destroy(&rec); }
};

}  // namespace

extern "C" {

DSP_API int32_t dspd_rsmp(const dsp_vec *in, dsp_vec *out, int32_t mode, const dsp_vec *table, double step,
                          dsp_vec *hist) {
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
    const int32_t nin = in->points > 0 ? in->points : 0;
    const int32_t want = out->points > 0 ? out->points : 0;
    if (dsp::history_fit(hist, in->delta, cplx, s + 2) < 0) return -1;
    dsp::StreamOut so;
    if (dsp::stream_out_begin(&so, out, {in, table, hist}, want, cplx, in->delta * step) < 0)
        return dsp::stream_out_end(&so, -1);

    double t = hist ? hist->data[static_cast<std::size_t>(s) * w] : 0.0;
    if (!std::isfinite(t) || t <= -1.0) return dsp::stream_out_end(&so, -1);

    // head = x[-S] .. x[min(N, S) - 1]: windows that start before the block.
    Head head;
    const int32_t lead = nin < s ? nin : s;
    if (head.make(static_cast<int64_t>(s + lead) * w) < 0) return dsp::stream_out_end(&so, -1);
    const std::size_t hist_doubles = static_cast<std::size_t>(s) * w;
    if (hist)
        std::memcpy(head.data, hist->data, hist_doubles * sizeof(double));
    else
        std::memset(head.data, 0, hist_doubles * sizeof(double));
    if (lead > 0)
        std::memcpy(head.data + hist_doubles, in->data, static_cast<std::size_t>(lead) * w * sizeof(double));

    const Run r{table->data + 1, (n - 2) / s, s, mode, step, head.data, in->data,
                static_cast<double>(nin) - static_cast<double>(s)};
    double j = -static_cast<double>(s);
    const int32_t made = cplx ? run<true>(r, t, j, want, so.dst->data) : run<false>(r, t, j, want, so.dst->data);
    so.dst->points = made;

    if (hist) {
        settle(t, j);
        if (j > r.last) {
            t += j - r.last;
            j = r.last;
        }
        const int64_t at = static_cast<int64_t>(j);
        const double *from = at < 0 ? head.data + static_cast<std::size_t>(at + s) * w
                                    : in->data + static_cast<std::size_t>(at) * w;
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

DSP_API int32_t dspd_rsmp2(const dsp_vec *in, dsp_vec *out, int32_t mode, int32_t kind, double step,
                           dsp_vec *hist) {
    const int32_t points = dsp::rsmp_table_points(kind);
    if (points < 0) return -1;
    dsp_vec table;
    dsp_init(&table);
    table.points = points;
    int32_t rc = dspc_rsmp(&table, kind);
    if (rc >= 0) rc = dspd_rsmp(in, out, mode, &table, step, hist);
    dsp_destroy(&table);
    return rc < 0 ? -1 : 0;
}

}  // extern "C"
