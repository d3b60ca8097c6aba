// One-block fast convolution of dspd_fir: the block is transformed once at
// length F, multiplied by the filter's spectrum and transformed back, which
// gives the circular convolution of length F.  The filter's spectrum is
// cached with a copy of the filter, so a stream with a fixed filter and
// block size transforms only its input.
#include "dsp/core/complex.h"
#include "dsp/core/scratch.h"
#include "dsp/filter/fir.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

enum Path { kNone = -1, kRealInput = 0, kComplexInput = 1 };

// Library scratch of the fast path: the copy of the filter whose spectrum
// is cached, the two cached spectra (real-input half spectrum, complex-input
// full spectrum), and the work record the block is transformed in.
struct FastScratch {
    static constexpr dsp::ReleaseStep kStep = dsp::ReleaseStep::FirScratch;
    dsp_vec taps;
    dsp_vec spectrum[2];
    dsp_vec work;
    double *twiddle = nullptr;  // W^k = e^(-j 2 pi k / F), k = 0 .. F/4
    int32_t twiddle_len = 0;    // the F of the table
    int32_t fft_len = 0;
    int path = kNone;  // which path computed the cached spectrum
    void init() {
        for (dsp_vec *v : {&taps, &spectrum[0], &spectrum[1], &work}) dsp_init(v);
    }
    void release() {
        for (dsp_vec *v : {&taps, &spectrum[0], &spectrum[1], &work}) dsp_destroy(v);
        dsp::raw_free(twiddle);
    }
};

FastScratch &fast() { return dsp::Scratch<FastScratch>::use(); }

// Bit-for-bit equality (so a NaN tap never matches and -0 differs from 0).
bool same_bits(double a, double b) { return a == b && std::signbit(a) == std::signbit(b); }

bool cached_copy_matches(const dsp_vec *filter) {
    const dsp_vec *c = &fast().taps;
    if (c->points != filter->points || c->complex != filter->complex || !same_bits(c->delta, filter->delta))
        return false;
    for (int32_t i = 0; i < filter->points; ++i)
        if (!same_bits(c->data[i], filter->data[i])) return false;
    return true;
}

// The record v as `points` real or complex samples holding x (n samples of
// width w; real values widened to x + 0i for a complex record), zeros after.
int32_t load_padded(dsp_vec *v, const double *x, int32_t n, int w, int32_t points, int complex_flag) {
    v->points = points;
    v->complex = complex_flag;
    if (dsp_alloc(v) < 0) return -1;
    double *d = v->data;
    const int vw = complex_flag ? 2 : 1;
    if (vw == w) {
        std::memcpy(d, x, static_cast<std::size_t>(n) * w * sizeof(double));
    } else {
        for (int32_t i = 0; i < n; ++i) d[2 * i] = x[i], d[2 * i + 1] = 0.0;
    }
    std::memset(d + static_cast<std::size_t>(n) * vw, 0, static_cast<std::size_t>(points - n) * vw * sizeof(double));
    return 0;
}

// The unscaled spectrum of the filter at length F for the given path (the
// forward transforms carry 1/F, undone here so that the product's inverse
// transform is the convolution itself).
int32_t filter_spectrum(const dsp_vec *filter, int32_t fft_len, int path) {
    FastScratch &g = fast();
    dsp_vec *s = &g.spectrum[path];
    g.path = kNone;
    int32_t status = load_padded(s, filter->data, filter->points, 1, fft_len, path == kComplexInput);
    if (status < 0) return status;
    status = path == kRealInput ? dspi_rfft(s) : dspi_fft(s, 0);
    if (status < 0) return status;
    const double scale = static_cast<double>(fft_len);
    const int32_t doubles = 2 * s->points;
    for (int32_t i = 0; i < doubles; ++i) s->data[i] *= scale;
    if (dsp_copy(&g.taps, filter) < 0) return -1;
    g.fft_len = fft_len;
    g.path = path;
    return 0;
}

// The twiddles of the real-input path for transform length f.
const double *half_twiddles(int32_t f) {
    FastScratch &g = fast();
    if (g.twiddle_len == f) return g.twiddle;
    const int32_t count = f / 4 + 1;
    void *p = dsp::raw_realloc(g.twiddle, sizeof(double) * 2 * static_cast<std::size_t>(count));
    if (!p) return nullptr;
    g.twiddle = static_cast<double *>(p);
    g.twiddle_len = 0;
    for (int32_t k = 0; k < count; ++k) {
        const double a = dsp::kTwoPi * k / f;
        g.twiddle[2 * k] = std::cos(a);
        g.twiddle[2 * k + 1] = -std::sin(a);
    }
    g.twiddle_len = f;
    return g.twiddle;
}

using dsp::Cx;
inline Cx half(Cx a) { return {0.5 * a.re, 0.5 * a.im}; }
inline Cx times_i(Cx a) { return {-a.im, a.re}; }
inline Cx times_minus_i(Cx a) { return {a.im, -a.re}; }

// The real-input path works on the block packed as m = F/2 complex values
// z[n] = x[2n] + j x[2n+1].  Between the forward and the inverse complex
// transform of length m this turns Z into Z' such that the inverse of Z'
// packs the real convolution y the same way:
//   E = (Z[k] + conj Z[m-k]) / 2, O = -j (Z[k] - conj Z[m-k]) / 2,
//   X[k] = E + W^k O, X[m-k] = conj(E - W^k O)    (the block's spectrum)
//   Y = H X                                       (the filter's spectrum)
//   E' = (Y[k] + conj Y[m-k]) / 2, O' = (Y[k] - conj Y[m-k]) conj(W^k) / 2,
//   Z'[k] = E' + j O', Z'[m-k] = conj E' + j conj O'.
// k and m - k are handled together, so the pass works in place.
void real_product(double *zd, const double *hd, const double *wd, int32_t m) {
    Cx *z = reinterpret_cast<Cx *>(zd);
    const Cx *h = reinterpret_cast<const Cx *>(hd);
    const Cx *w = reinterpret_cast<const Cx *>(wd);
    {
        // k = 0 pairs with itself and with the Nyquist bin m.
        const Cx x0{z[0].re + z[0].im, 0.0}, xm{z[0].re - z[0].im, 0.0};
        const Cx y0 = h[0] * x0, ym = h[m] * xm;
        z[0] = half(y0 + conj(ym)) + times_i(half(y0 - conj(ym)));
    }
    for (int32_t k = 1; k <= m / 2; ++k) {
        const int32_t j = m - k;
        const Cx a = z[k], b = conj(z[j]);
        const Cx e = half(a + b), o = times_minus_i(half(a - b));
        const Cx wo = w[k] * o;
        const Cx yk = h[k] * (e + wo), yj = h[j] * conj(e - wo);
        const Cx e2 = half(yk + conj(yj)), o2 = half(yk - conj(yj)) * conj(w[k]);
        z[k] = e2 + times_i(o2);
        if (j != k) z[j] = conj(e2) + times_i(conj(o2));
    }
}
}  // namespace

namespace dsp {

int32_t fir_fft_length(int32_t taps, int32_t n) {
    int64_t k = 0;
    while ((int64_t{1} << k) < n) ++k;
    const int64_t l = taps, nn = n;
    auto pow2_at_least = [](int64_t m) {
        int64_t f = 1;
        while (f < m) f <<= 1;
        return f;
    };
    int64_t f = pow2_at_least((l * l > 9 * k * nn) ? l + nn - 1 : nn);
    // The taps must fit the transform (the rule above already ensures this
    // for the lengths that reach the fast path).
    if (f < l) f = pow2_at_least(l + nn - 1);
    return f > 1073741824 ? 0 : static_cast<int32_t>(f);
}

int32_t fir_fast(const double *x, int32_t n, int w, const dsp_vec *filter, double *y, int32_t *fft_len) {
    const int32_t f = fir_fft_length(filter->points, n);
    if (f == 0) return -1;
    *fft_len = f;
    const int path = w == 2 ? kComplexInput : kRealInput;
    FastScratch &g = fast();
    if (g.path != path || g.fft_len != f || !cached_copy_matches(filter)) {
        const int32_t status = filter_spectrum(filter, f, path);
        if (status < 0) return status;
    }
    dsp_vec *v = &g.work;
    const double *h = g.spectrum[path].data;
    int32_t status = 0;
    if (path == kRealInput) {
        // The block packed as F/2 complex values (F >= 64 on this path).
        const double *tw = half_twiddles(f);
        if (!tw || load_padded(v, x, n, 1, f, 0) < 0) return -1;
        v->points = f / 2;
        v->complex = 1;
        if ((status = dspi_fft(v, 0)) < 0) return status;
        real_product(v->data, h, tw, f / 2);
        if ((status = dspi_fft(v, 1)) < 0) return status;
    } else {
        if (load_padded(v, x, n, w, f, 1) < 0) return -1;
        if ((status = dspi_fft(v, 0)) < 0) return status;
        double *z = v->data;
        for (int32_t k = 0; k < f; ++k) {
            const double re = z[2 * k] * h[2 * k] - z[2 * k + 1] * h[2 * k + 1];
            const double im = z[2 * k] * h[2 * k + 1] + z[2 * k + 1] * h[2 * k];
            z[2 * k] = re;
            z[2 * k + 1] = im;
        }
        if ((status = dspi_fft(v, 1)) < 0) return status;
    }
    std::memcpy(y, v->data, static_cast<std::size_t>(n) * w * sizeof(double));
    return 0;
}

}  // namespace dsp
