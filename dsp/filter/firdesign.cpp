// FIR designs: the eleven closed-form designs of dspc_fir and the fixed half
// filters of dspc_fir2.
//
// Tap n of an N-tap design sits at t = n - (N - 1) / 2: t = 0 at the centre
// of an odd filter, t = +-0.5, +-1.5, ... for an even one.  Cut-offs are in
// cycles per sample.
#include <cmath>
#include <cstring>

#include "dsp/core/complex.h"

namespace {

using dsp::kPi;

double sinc(double u) { return u == 0.0 ? 1.0 : std::sin(kPi * u) / (kPi * u); }

// (cos u - 1) / u^2, with its limit -0.5 for tiny u where the quotient would
// be lost to cancellation.
double cos_term(double u) {
    const double u2 = u * u;
    return u2 < 2.6645352591003757e-15 ? -0.5 : (std::cos(u) - 1.0) / u2;
}

double position(int32_t n, int32_t taps) { return n - (taps - 1) * 0.5; }

void unit_sum(double *h, int32_t taps) {
    double sum = 0.0;
    for (int32_t n = 0; n < taps; ++n) sum += h[n];
    if (sum == 0.0) return;
    for (int32_t n = 0; n < taps; ++n) h[n] /= sum;
}

// 2f sinc(2f (t - delay)).
void lowpass(double *h, int32_t taps, double f, double delay) {
    for (int32_t n = 0; n < taps; ++n) h[n] = 2.0 * f * sinc(2.0 * f * (position(n, taps) - delay));
}

void bandpass(double *h, int32_t taps, double centre, double width) {
    lowpass(h, taps, width / 2.0, 0.0);
    for (int32_t n = 0; n < taps; ++n) h[n] *= 2.0 * std::cos(2.0 * kPi * centre * position(n, taps));
}

// The complement 1 - H: negated taps, 1 added at the centre (odd N only).
void complement(double *h, int32_t taps) {
    for (int32_t n = 0; n < taps; ++n) h[n] = -h[n];
    h[(taps - 1) / 2] += 1.0;
}

// Antisymmetric designs: the value for t > 0 above the centre, its negative
// mirrored below, 0 at the centre of an odd filter.
template <class Shape>
void antisymmetric(double *h, int32_t taps, Shape shape) {
    for (int32_t n = 0; n < taps; ++n) {
        const double t = position(n, taps);
        if (t > 0.0) {
            const double v = shape(t);
            h[n] = v;
            h[taps - 1 - n] = -v;
        } else if (t == 0.0) {
            h[n] = 0.0;
        }
    }
}

// Fixed smoothing sets for x = 0 and N = 5, 7, 9: centre a0, taps at +-k
// equal to ak / 2 (they sum to 1 as given).
const double kSmooth5[] = {0.4243801, 0.4973406, 0.0782793};
const double kSmooth7[] = {0.3635819, 0.4891775, 0.1365995, 0.0106411};
const double kSmooth9[] = {0.3232153788984078, 0.47149214396487166, 0.1755341299514293, 0.028496990099716707,
                           0.0012613570855745683};

// sinh(s) e^(-c): the shapes of kinds 4 and 9 are rescaled to unit sum, so
// for shapes whose sinh would overflow (long filters with the default x)
// the common factor e^(-c) is taken out first, c the largest argument (that
// of the centre taps), so the centre stays near 1 and never underflows with
// the rest.  c = 0 leaves the plain sinh.
constexpr double kSinhLimit = 700.0;
double scaled_sinh(double s, double c) { return c == 0.0 ? std::sinh(s) : 0.5 * (std::exp(s - c) - std::exp(-s - c)); }
double sinh_scale(double peak) { return peak > kSinhLimit ? peak : 0.0; }

// Position of the centre tap (odd N) or of the two middle taps (even N).
double centre_position(int32_t taps) { return taps % 2 != 0 ? 0.0 : 0.5; }

double smooth_default_x(int32_t taps) {
    switch (taps) {
        case 3:
            return 6.321022275;
        case 4:
            return 7.5194;
        case 6:
            return 10.686;
        case 8:
            return 13.962;
        case 11:
            return 18.85664;
        default:
            return taps % 2 == 0 ? taps * kPi / 2.0 + 1.4 : (taps + 1) * kPi / 2.0;
    }
}

void smoothing(double *h, int32_t taps, double x) {
    const double *fixed = x != 0.0    ? nullptr
                          : taps == 5 ? kSmooth5
                          : taps == 7 ? kSmooth7
                          : taps == 9 ? kSmooth9
                                      : nullptr;
    if (fixed) {
        const int32_t c = (taps - 1) / 2;
        h[c] = fixed[0];
        for (int32_t k = 1; k <= c; ++k) h[c + k] = h[c - k] = fixed[k] / 2.0;
        return;
    }
    const double shape = x != 0.0 ? std::fabs(x) : smooth_default_x(taps);
    const double r0 = 2.0 * centre_position(taps) / (taps + 1);
    const double c = sinh_scale(shape * std::sqrt(1.0 - r0 * r0));
    for (int32_t n = 0; n < taps; ++n) {
        const double r = 2.0 * position(n, taps) / (taps + 1);
        h[n] = scaled_sinh(shape * std::sqrt(1.0 - r * r), c);
    }
    unit_sum(h, taps);
}

double sinhc_default_x(int32_t taps) {
    switch (taps) {
        case 3:
            return 5.922377;
        case 5:
            return 9.4861669;
        case 7:
            return 12.56733;
        case 9:
            return 15.939169;
        case 11:
            return 19.10109;
        default:
            return taps * 1.610830415 + 1.386795655;
    }
}

// sinhc(sqrt(x^2 - v^2)): sinh(s)/s while the root is real, sin(r)/r once it
// turns imaginary, 1 where it vanishes.
void sinhc_shape(double *h, int32_t taps, double x) {
    if (x == 0.0) x = sinhc_default_x(taps);
    const double scale = 2.0 * std::sqrt(x * x + kPi * kPi) / (taps + 1);
    const double v0 = scale * centre_position(taps), q0 = x * x - v0 * v0;
    const double c = sinh_scale(q0 > 0.0 ? std::sqrt(q0) : 0.0);
    const double factor = std::exp(-c);  // e^(-c) for the other branches
    for (int32_t n = 0; n < taps; ++n) {
        const double v = scale * position(n, taps);
        const double q = x * x - v * v;
        if (q > 0.0) {
            const double s = std::sqrt(q);
            h[n] = scaled_sinh(s, c) / s;
        } else if (q < 0.0) {
            const double r = std::sqrt(-q);
            h[n] = factor * (std::sin(r) / r);
        } else {
            h[n] = factor;
        }
    }
    unit_sum(h, taps);
}

int32_t design(double *h, int32_t taps, int32_t kind, double p1, double p2) {
    const double f = p1;
    switch (kind) {
        case 0:
            bandpass(h, taps, p1, p2);
            break;
        case 1:
            bandpass(h, taps, p1, p2);
            complement(h, taps);
            break;
        case 2:
            lowpass(h, taps, f, 0.0);
            complement(h, taps);
            break;
        case 3:
            lowpass(h, taps, f, 0.0);
            break;
        case 4:
            smoothing(h, taps, p1);
            break;
        case 5:
            lowpass(h, taps, f, p2);
            unit_sum(h, taps);
            break;
        case 6:
            antisymmetric(h, taps, [f](double t) {
                const double u = 2.0 * kPi * f * t;
                return u == 0.0 ? 0.0 : 4.0 * kPi * f * f * (std::cos(u) - std::sin(u) / u) / u;
            });
            break;
        case 7:
            for (int32_t n = 0; n < taps; ++n) {
                const double t = position(n, taps);
                h[n] = std::exp(-2.0 * kPi * kPi * f * f * t * t / std::log(2.0));
            }
            unit_sum(h, taps);
            break;
        case 8:
            antisymmetric(h, taps, [f](double t) {
                const double u = 2.0 * kPi * f * t;
                return 2.0 * f * u * cos_term(u);
            });
            break;
        case 9:
            sinhc_shape(h, taps, p1);
            break;
        case 10:
            for (int32_t n = 0; n < taps; ++n) {
                const double u = 2.0 * kPi * f * position(n, taps);
                const double s = u == 0.0 ? 1.0 : std::sin(u) / u;
                h[n] = 4.0 * f * f * (s + cos_term(u));
            }
            break;
        default:
            return -1;
    }
    return 0;
}

// Fixed half filters (odd full filters of 2P - 1 taps).
const double kHalf100[] = {0.000652614993819046, 0.00161398511533566, 0.000548992786994134, 0.0116567216928761,
                           -0.00562175791231776, 0.0468479126026349,  -0.0276748405838295,  0.135579125376994,
                           -0.075108484786155,   0.303557392557081,   -0.139425088639288,   0.494746834127881};
const double kHalf101[] = {0.000368132791542899, 0.000967915759393971, 0.000171001256853212, -0.00209709414433782,
                           -0.00134559393257076, 0.00376444811111315,  0.00369259510337955,  -0.00616294219783637,
                           -0.00824555590147736, 0.00885290712394496,  0.0157666480717501,   -0.0118857692786052,
                           -0.0283982005099745,  0.014655079795871,    0.0502662469080564,   -0.0170833584807637,
                           -0.0976221957445371,  0.0185823751149414,   0.315351886691414,    0.480803804305858};
const double kHalf102[] = {0.002115989672005283, -0.007732946323003534, 0.0243458281985552, -0.09624514305502549,
                           1.155032543014937};

// The destination as a real record of `points` taps; restore() turns it
// back to complex (imaginary parts 0) when it was complex on entry.
struct RealDest {
    dsp_vec *v;
    int32_t was_complex;
    int32_t begin(int32_t points) {
        was_complex = v->complex;
        v->points = points;
        v->complex = 0;
        return dsp_alloc(v);
    }
    int32_t restore() { return was_complex ? dspi_rtoc(v) : 0; }
};

}  // namespace

extern "C" {

DSP_API int32_t dspc_fir(dsp_vec *dst, int32_t kind, double p1, double p2) {
    if (!dst || kind < 0 || kind > 10) return -1;
    const int32_t taps = dst->points;
    // The complements add 1 at a centre tap: they need an odd count >= 1.
    if ((kind == 1 || kind == 2) && (taps < 1 || taps % 2 == 0)) return -1;
    if (taps < 1) return 0;
    RealDest d{dst, 0};
    if (d.begin(taps) < 0) return -1;
    design(dst->data, taps, kind, p1, p2);
    return d.restore();
}

DSP_API int32_t dspc_fir2(dsp_vec *dst, int32_t kind) {
    const double *values = kind == 100 ? kHalf100 : kind == 101 ? kHalf101 : kind == 102 ? kHalf102 : nullptr;
    if (!dst || !values) return -1;
    const int32_t count = kind == 100 ? 12 : kind == 101 ? 20 : 5;
    RealDest d{dst, 0};
    if (d.begin(count) < 0) return -1;
    std::memcpy(dst->data, values, sizeof(double) * static_cast<std::size_t>(count));
    return d.restore();
}

}  // extern "C"
