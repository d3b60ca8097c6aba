// DFT of any length (powers of two by the FFT, others by the chirp-z
// convolution), the real-input DFT and its inverse, and the Hermitian
// reconstruction of a full spectrum from its half.
#include <cmath>
#include <cstring>
#include <utility>

#include "dsp/core/complex.h"
#include "dsp/core/scratch.h"
#include "dsp/transform/fft.h"
#include "dsp/verira/core.h"
#include "dsp/verira/transform.h"

namespace {

using dsp::kPi;

// The chirp-z cache: the chirp c of the last length n and direction, and
// the transformed kernel H of length m.  valid is set only after a complete
// rebuild, so a failed build is never mistaken for a usable one.
struct Chirp {
    static constexpr dsp::ReleaseStep kStep = dsp::ReleaseStep::Dft;
    dsp_vec c;
    dsp_vec h;
    int32_t n = 0;
    int32_t dir = 0;
    int32_t m = 0;
    bool valid = false;
    void init() {
        dsp_init(&c);
        dsp_init(&h);
    }
    void release() {
        dsp_destroy(&c);
        dsp_destroy(&h);
    }
};

Chirp &chirp() { return dsp::Scratch<Chirp>::use(); }

// Convolution length of the chirp-z path: the smallest power of two
// >= 2n - 2, or -1 when m complex samples would not fit a record.
int64_t chirp_length(int64_t n) {
    int64_t m = 1;
    while (m < 2 * n - 2) m *= 2;
    return dsp::need_of(m, 1) < 0 ? -1 : m;
}

// In place: conjugate the chirp and turn the kernel into the other
// direction's (conjugate, reverse samples 1 .. m-1, rescale by 1/n or n).
void switch_direction(int32_t dir) {
    Chirp &g = chirp();
    double *c = g.c.data;
    for (int32_t i = 0; i < g.n; ++i) c[2 * i + 1] = -c[2 * i + 1];
    double *h = g.h.data;
    const int32_t m = g.m;
    for (int32_t i = 0; i < m; ++i) h[2 * i + 1] = -h[2 * i + 1];
    for (int32_t i = 1, j = m - 1; i < j; ++i, --j) {
        std::swap(h[2 * i], h[2 * j]);
        std::swap(h[2 * i + 1], h[2 * j + 1]);
    }
    const double f = dir == 0 ? 1.0 / static_cast<double>(g.n) : static_cast<double>(g.n);
    for (int32_t i = 0; i < 2 * m; ++i) h[i] = h[i] * f;
    g.dir = dir;
}

// Makes the cache hold the chirp and kernel of (n, dir).  false on failure.
bool prepare_chirp(int32_t n, int32_t dir, int32_t m) {
    Chirp &g = chirp();
    if (g.valid && g.n == n) {
        if (g.dir != dir) switch_direction(dir);
        return true;
    }
    g.valid = false;
    dsp_vec *c = &g.c, *h = &g.h;
    c->points = n;
    c->complex = 1;
    h->points = m;
    h->complex = 1;
    if (dsp_alloc(c) < 0 || dsp_alloc(h) < 0) return false;
    // c[i] = e^(-j pi r / n), r = i^2 mod 2n, by adding odd numbers; the
    // inverse uses the conjugate.
    const double sign = dir == 0 ? -1.0 : 1.0;
    const int64_t two_n = 2 * static_cast<int64_t>(n);
    int64_t r = 0;
    for (int32_t i = 0; i < n; ++i) {
        const double ang = kPi * static_cast<double>(r) / static_cast<double>(n);
        c->data[2 * i] = std::cos(ang);
        c->data[2 * i + 1] = sign * std::sin(ang);
        r = (r + 2 * static_cast<int64_t>(i) + 1) % two_n;
    }
    // Kernel h[0] = 1, h[i] = h[m - i] = conj(c[i]) (times 1/n forward),
    // then its unscaled inverse FFT.
    const double f = dir == 0 ? 1.0 / static_cast<double>(n) : 1.0;
    double *hd = h->data;
    std::memset(hd, 0, 2 * static_cast<std::size_t>(m) * sizeof(double));
    hd[0] = 1.0 * f;
    for (int32_t i = 1; i < n; ++i) {
        const double re = c->data[2 * i] * f, im = -c->data[2 * i + 1] * f;
        hd[2 * i] = re;
        hd[2 * i + 1] = im;
        hd[2 * (m - i)] = re;
        hd[2 * (m - i) + 1] = im;
    }
    if (dspi_fft(h, 1) < 0) return false;
    g.n = n;
    g.dir = dir;
    g.m = m;
    g.valid = true;
    return true;
}

// Grows v to m complex samples: the first n become x[i] c[i] (a real record
// is widened on the way, from the back), the rest 0.
int32_t premultiply(dsp_vec *v, int32_t n, int32_t m) {
    const int32_t was_complex = v->complex ? 1 : 0;
    v->points = m;
    v->complex = 1;
    if (dsp_realloc(v, n, was_complex) < 0) return -1;
    double *x = v->data;
    const double *c = chirp().c.data;
    if (was_complex) {
        dsp::cmul_all(x, c, static_cast<std::size_t>(n));
    } else {
        for (int32_t i = n - 1; i >= 0; --i) {
            const double r = x[i];
            x[2 * i] = r * c[2 * i];
            x[2 * i + 1] = r * c[2 * i + 1];
        }
    }
    std::memset(x + 2 * static_cast<std::size_t>(n), 0, 2 * static_cast<std::size_t>(m - n) * sizeof(double));
    return 0;
}

int32_t chirp_dft(dsp_vec *v, int32_t n, int32_t dir) {
    const int64_t m = chirp_length(n);
    if (m < 0) return -1;
    if (!prepare_chirp(n, dir, static_cast<int32_t>(m))) return -1;
    dsp::FftTables t;
    if (!dsp::fft_tables(static_cast<std::size_t>(m), &t)) return -1;
    const double delta = v->delta;
    if (premultiply(v, n, static_cast<int32_t>(m)) < 0) return -1;
    // Inverse FFT, times H, forward FFT, first n times c: the products are
    // made inside the two permutations (the same operations on each sample).
    const Chirp &g = chirp();
    dsp::fft_inverse_times(v->data, t, g.h.data);
    dsp::fft_forward_times(v->data, t, g.c.data, static_cast<std::size_t>(n));
    v->points = n;
    // The two FFTs would round delta on its way through; the result is
    // taken from the delta of the call.
    v->delta = dsp::transformed_delta(delta, static_cast<double>(n));
    return 0;
}

// True when dspi_dft can take a length (powers of two always; other lengths
// when their convolution fits a record).
bool dft_length_ok(int64_t n) { return n < 2 || dsp::is_pow2(n) || chirp_length(n) > 0; }

// Keeps the real parts of a complex record, packed at the front.
void keep_real(dsp_vec *v) {
    if (!v->complex) return;
    double *x = v->data;
    for (int32_t i = 0; i < v->points; ++i) x[i] = x[2 * i];
    v->complex = 0;
}

}  // namespace

extern "C" {

DSP_API int32_t dspi_dft(dsp_vec *v, int32_t direction) {
    if (!dsp::readable(v)) return -1;
    const int32_t n = v->points;
    // Normalised before it keys the cache: any non-zero value is inverse.
    const int32_t dir = direction != 0 ? 1 : 0;
    if (n < 2) {
        v->delta = dsp::transformed_delta(v->delta, 1.0);
        return 0;
    }
    if (dsp::is_pow2(n)) return dspi_fft(v, dir);
    return chirp_dft(v, n, dir);
}

DSP_API int32_t dspi_rdft(dsp_vec *v) {
    if (!dsp::readable(v)) return -1;
    if (v->complex) return -1;
    const int32_t n = v->points;
    if (dsp::is_pow2(n)) return dspi_rfft(v);
    const int32_t rc = dspi_dft(v, 0);
    if (rc < 0) return rc;
    if (n > 0) v->points = n / 2 + 1;
    return 0;
}

DSP_API int32_t dspi_orecon(dsp_vec *v, int32_t odd) {
    if (!dsp::readable(v)) return -1;
    const int32_t n = v->points;
    if (n <= 1 || (n == 2 && !odd)) return 0;
    const int64_t m = 2 * (static_cast<int64_t>(n) - 1) + (odd ? 1 : 0);
    if (dsp::need_of(m, v->complex) < 0) return -1;
    v->points = static_cast<int32_t>(m);
    if (dsp_realloc(v, n, v->complex) < 0) return -1;
    double *x = v->data;
    const int64_t last = odd ? n - 1 : n - 2;  // bin n-1 of an even length is the Nyquist bin
    // Every write lands at index >= n, past all the bins read.
    for (int64_t k = 1; k <= last; ++k) {
        if (v->complex) {
            x[2 * (m - k)] = x[2 * k];
            x[2 * (m - k) + 1] = -x[2 * k + 1];
        } else {
            x[m - k] = x[k];
        }
    }
    return 0;
}

DSP_API int32_t dspi_recon(dsp_vec *v) { return dspi_orecon(v, 0); }

DSP_API int32_t dspi_irdft(dsp_vec *v, int32_t odd) {
    if (!dsp::readable(v)) return -1;
    const int64_t len = 2 * (static_cast<int64_t>(v->points) - 1) + (odd ? 1 : 0);
    if (!odd && dsp::is_pow2(len)) {
        if (dsp::need_of(len, 1) < 0) return -1;
        if (dspi_orecon(v, 0) < 0 || dspi_fft(v, 1) < 0) return -1;
    } else {
        if (!dft_length_ok(len)) return -1;
        if (dspi_orecon(v, odd) < 0 || dspi_dft(v, 1) < 0) return -1;
    }
    keep_real(v);
    return 0;
}

}  // extern "C"
