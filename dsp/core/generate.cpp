// Generators: tones, complex exponentials, ramps and random values into a
// record whose shape the caller has set.
#include <cfloat>
#include <cmath>

#include "dsp/core/random.h"
#include "dsp/core/sample_map.h"
#include "dsp/core/tone.h"

namespace {

using dsp::kTwoPi;

// Complex normal pair by the Box-Muller form.
dsp::Cx normal_pair() {
    // Two uniform draws give one complex value: u1 sets the radius and u2 the angle, so both parts
    // come from the same pair.
    const double u1 = dsp::rand_uniform();
    const double u2 = dsp::rand_uniform();
    // The floor at DBL_MIN keeps the logarithm finite when u1 is 0; the radius then tops out near
    // sqrt(2 * 708.4) = 37.6.
    const double r = std::sqrt(-2.0 * std::log(u1 > DBL_MIN ? u1 : DBL_MIN));
    const double theta = kTwoPi * u2;
    return {r * std::cos(theta), r * std::sin(theta)};
}

// Uniform inside the unit disc, by rejection from the square.
dsp::Cx disc_point() {
    for (;;) {
        const double re = 2.0 * dsp::rand_uniform() - 1.0;
        const double im = 2.0 * dsp::rand_uniform() - 1.0;
        // Points on or outside the unit circle are redrawn as a pair, so the number of uniform
        // draws per sample varies: (0.8, 0.7) gives 1.13 and is rejected.
        if (re * re + im * im < 1.0) return {re, im};
    }
}

template <class Draw>
void fill_real(double *x, int32_t n, Draw draw) {
    for (int32_t i = 0; i < n; ++i) x[i] = draw();
}

// One draw supplies both parts, which lets them depend on each other, as the disc and normal pairs
// do.
template <class Draw>
void fill_complex(double *x, int32_t n, Draw draw) {
    for (int32_t i = 0; i < n; ++i) {
        const dsp::Cx z = draw();
        x[2 * i] = z.re;
        x[2 * i + 1] = z.im;
    }
}

}  // namespace

extern "C" {

DSP_API int32_t dspc_cos(dsp_vec *v, double f, double phase) {
    if (dsp_alloc(v) < 0) return -1;
    const int32_t n = dsp::count_of(v);
    double *x = v->data;
    dsp::tone_walk(n, dsp::tone_step(f, v->delta), phase, [x](int32_t i, double c, double) { x[i] = c; });
    if (!v->complex) return 0;
    // Cosines are in the first points doubles; widen them to (c, 0) in place.
    v->complex = 0;
    return dspi_rtoc(v);
}

DSP_API int32_t dspc_cexp(dsp_vec *v, double f, double phase) {
    // The null check only protects the read of the flag; a null v goes on to dsp_alloc. A real
    // record keeps just the cosine part.
    if (v && !v->complex) return dspc_cos(v, f, phase);
    if (dsp_alloc(v) < 0) return -1;
    double *x = v->data;
    dsp::tone_walk(dsp::count_of(v), dsp::tone_step(f, v->delta), phase, [x](int32_t i, double c, double s) {
        x[2 * i] = c;
        x[2 * i + 1] = s;
    });
    return 0;
}

DSP_API int32_t dspc_line(dsp_vec *v, double slope, double offset) {
    if (dsp_alloc(v) < 0) return -1;
    const int32_t n = dsp::count_of(v);
    const int w = dsp::width(v);
    // Change per sample, not per unit of x: slope 2 with delta 0.5 and offset 1 gives 1, 2, 3.
    const double step = slope * v->delta;
    double *x = v->data;
    double value = offset;
    for (int32_t i = 0; i < n; ++i) {
        x[i * w] = value;
        // Written explicitly, so the imaginary part does not depend on what the buffer held.
        if (w == 2) x[i * w + 1] = 0.0;
        value += step;
    }
    return 0;
}

// Allocation comes before the distribution is checked, so a rejected code or shape returns -1 with
// dsp_alloc already done.
DSP_API int32_t dspc_rand(dsp_vec *v, int32_t distribution) {
    if (dsp_alloc(v) < 0) return -1;
    const int32_t n = dsp::count_of(v);
    double *x = v->data;
    const bool cplx = v->complex != 0;
    switch (distribution) {
        case 0:
            if (cplx)
                fill_complex(x, n, disc_point);
            else
                fill_real(x, n, [] { return 2.0 * dsp::rand_uniform() - 1.0; });
            return 0;
        case 1:
            if (cplx)
                fill_complex(x, n, normal_pair);
            else
                fill_real(x, n, dsp::rand_normal);
            return 0;
        case 2:
            // Distributions 2 and 3 have real forms only.
            if (cplx) return -1;
            fill_real(x, n, dsp::rand_exponential);
            return 0;
        case 3:
            if (cplx) return -1;
            fill_real(x, n, dsp::rand_laplace);
            return 0;
        default:
            return -1;
    }
}

}  // extern "C"
