// Element-wise mathematics: each member maps every sample through one
// function, with the family's guards (1e+100 for overflow, the exponential
// guard, the logarithm floor).
#include <cfloat>
#include <cmath>

#include "dsp/core/bessel.h"
#include "dsp/core/sample_map.h"
#include "platform/bessel.h"

namespace {

using dsp::Cx;
using dsp::huge_if_inf;
using dsp::kHuge;
using dsp::kPi;

constexpr double kExpGuard = 230.25850929940458;  // 100 ln 10
constexpr double kLn10 = 2.302585092994046;
constexpr double kLog10e = 0.4342944819032518;

const double kLnFloor = std::log(DBL_MIN);       // -708.3964185322641
const double kLog10Floor = std::log10(DBL_MIN);  // -307.6526555685888

bool is_zero(Cx z) { return z.re == 0.0 && z.im == 0.0; }

double phase_of(Cx z) { return is_zero(z) ? 0.0 : std::atan2(z.im, z.re); }

double real_magsq(double x) { return (x > kHuge || x < -kHuge) ? kHuge : x * x; }

// Principal square root; |z| is taken as 1e+100 beyond the clamp.  0 only
// where r <= 0: a NaN sample stays NaN, as in the real root.
Cx complex_sqrt(Cx z) {
    const double mag = dsp::beyond_huge(z) ? kHuge : std::hypot(z.re, z.im);
    const double r = std::sqrt(mag);
    if (r <= 0.0) return {0.0, 0.0};
    const double half = 0.5 * std::atan2(z.im, z.re);
    return {r * std::cos(half), r * std::sin(half)};
}

double real_sqrt(double x) { return x < 0.0 ? 0.0 : std::sqrt(x); }

// 1/x, 1e+100 for 0; 1/x overflows only for subnormal x.
double real_recip(double x) { return x == 0.0 ? kHuge : huge_if_inf(1.0 / x); }

// conj(z) / |z|^2, with |z|^2 taken as 1e+100 beyond the clamp and a factor
// of 1e+100 for 0 itself (0 - 0i).  A value small enough for |z|^2 to fall
// below DBL_MIN (underflowing to 0, or to a subnormal whose reciprocal
// overflows) is scaled by a power of two first, so its reciprocal is still
// 1/z; a component beyond the double range is +-1e+100.
Cx complex_recip(Cx z) {
    const double m = dsp::magsq_capped(z);
    if (!(m < DBL_MIN)) {
        const double f = 1.0 / m;
        return {z.re * f, -z.im * f};
    }
    if (is_zero(z)) return {z.re * kHuge, -z.im * kHuge};
    const int e = std::ilogb(std::fmax(std::fabs(z.re), std::fabs(z.im)));
    const Cx w{std::scalbn(z.re, -e), std::scalbn(z.im, -e)};  // exact, largest part in [1, 2)
    const double mw = w.re * w.re + w.im * w.im;
    return {huge_if_inf(std::scalbn(w.re / mw, -e)), huge_if_inf(std::scalbn(-w.im / mw, -e))};
}

// Decimal logarithm of a complex value as (log10 |z|, phase / ln 10), scaled
// by k.  The components are clamped to +-1e+100 first and m = re^2 + im^2 is
// formed from the clamped values (so 1e200 counts as 1e100 in magnitude).
Cx complex_log10(Cx z, double k) {
    const Cx c = dsp::clamp_huge(z);
    const double m = dsp::magsq_of_clamped(z);
    if (m < DBL_MIN) return {k * kLog10Floor, 0.0};
    return {k * 0.5 * std::log10(m), k * kLog10e * std::atan2(c.im, c.re)};
}

double real_log10(double x, double k) { return k * (x < DBL_MIN ? kLog10Floor : std::log10(x)); }

// Shared entry of the special functions that are not provided.
int32_t not_provided(dsp_vec *) { return -1; }

// Runs a source -> destination member through the two-operand frame (the
// source as both operands), then maps src into dst.
template <class Map>
int32_t into_destination(const dsp_vec *src, dsp_vec *dst, Map map) {
    if (dsp::frame2(src, src, dst) < 0) return -1;
    const bool cplx = src->complex != 0;  // kept by the frame when dst is src
    map(src->data, dst->data, dsp::count_of(dst), cplx);
    return 0;
}

const auto kMagReal = [](double x) { return std::fabs(x); };
const auto kMagCx = [](Cx z) { return std::hypot(z.re, z.im); };
const auto kMagsqCx = [](Cx z) { return dsp::magsq_capped(z); };

}  // namespace

// One line per member: the formatter would split every pair of lambdas.
// clang-format off
extern "C" {

DSP_API int32_t dspi_neg(dsp_vec *v) {
    return dsp::apply_same(v, [](double x) { return -x; }, [](Cx z) { return Cx{-z.re, -z.im}; });
}

DSP_API int32_t dspi_conj(dsp_vec *v) {
    return dsp::apply_same(v, [](double x) { return x; }, [](Cx z) { return Cx{z.re, -z.im}; });
}

DSP_API int32_t dspi_real(dsp_vec *v) {
    return dsp::apply_to_real(v, [](double x) { return x; }, [](Cx z) { return z.re; });
}

DSP_API int32_t dspi_imag(dsp_vec *v) {
    return dsp::apply_to_real(v, [](double) { return 0.0; }, [](Cx z) { return z.im; });
}

DSP_API int32_t dspi_abs(dsp_vec *v) { return dsp::apply_real_only(v, kMagReal); }

DSP_API int32_t dspi_mag(dsp_vec *v) { return dsp::apply_to_real(v, kMagReal, kMagCx); }

DSP_API int32_t dspi_magsq(dsp_vec *v) { return dsp::apply_to_real(v, real_magsq, kMagsqCx); }

DSP_API int32_t dspi_phase(dsp_vec *v) {
    return dsp::apply_to_real(v, [](double x) { return x < 0.0 ? kPi : 0.0; }, phase_of);
}

DSP_API int32_t dspi_rtop(dsp_vec *v) {
    return dsp::apply_complex(v, [](double x) { return Cx{std::fabs(x), x < 0.0 ? kPi : 0.0}; },
                              [](Cx z) { return Cx{std::hypot(z.re, z.im), phase_of(z)}; });
}

DSP_API int32_t dspi_scale(dsp_vec *v, double factor) {
    return dsp::apply_same(v, [factor](double x) { return x * factor; },
                           [factor](Cx z) { return Cx{z.re * factor, z.im * factor}; });
}

DSP_API int32_t dspi_cscale(dsp_vec *v, double re, double im) {
    return dsp::apply_complex(v, [re, im](double x) { return Cx{x * re, x * im}; },
                              [re, im](Cx z) { return Cx{z.re * re - z.im * im, z.re * im + z.im * re}; });
}

DSP_API int32_t dspi_offset(dsp_vec *v, double c) {
    return dsp::apply_same(v, [c](double x) { return x + c; }, [c](Cx z) { return Cx{z.re + c, z.im}; });
}

DSP_API int32_t dspi_limit(dsp_vec *v, int32_t /*unused*/, double lo, double hi, int32_t *flag) {
    if (!dsp::readable(v)) return -1;
    if (hi < lo) {
        const double t = lo;
        lo = hi;
        hi = t;
    }
    const int64_t need = dsp::count_of(v) * int64_t(dsp::width(v));
    double *x = v->data;
    int32_t changed = 0;
    for (int64_t i = 0; i < need; ++i) {
        if (x[i] < lo) {
            x[i] = lo;
            changed = 1;
        } else if (x[i] > hi) {
            x[i] = hi;
            changed = 1;
        }
    }
    if (flag) *flag = changed;
    return 0;
}

DSP_API int32_t dspi_recip(dsp_vec *v) {
    return dsp::apply_same(v, real_recip, complex_recip);
}

DSP_API int32_t dspi_square(dsp_vec *v) {
    return dsp::apply_same(v, real_magsq, [](Cx z) {
        const Cx c = dsp::clamp_huge(z);
        return Cx{c.re * c.re - c.im * c.im, 2.0 * c.re * c.im};
    });
}

DSP_API int32_t dspi_sqrt(dsp_vec *v) { return dsp::apply_same(v, real_sqrt, complex_sqrt); }

DSP_API int32_t dspi_exp(dsp_vec *v) {
    return dsp::apply_same(v, [](double x) { return x > kExpGuard ? kHuge : std::exp(x); },
                           [](Cx z) {
                               const double m = z.re > kExpGuard ? kHuge : std::exp(z.re);
                               return Cx{m * std::cos(z.im), m * std::sin(z.im)};
                           });
}

DSP_API int32_t dspi_exp10(dsp_vec *v) {
    return dsp::apply_same(v,
                           [](double x) {
                               if (x > 100.0) return kHuge;
                               if (x < -kHuge) return x;
                               return std::exp(x * kLn10);
                           },
                           [](Cx z) {
                               double m;
                               if (z.re > 100.0)
                                   m = kHuge;
                               else if (z.re < -kHuge)
                                   m = -kHuge;
                               else
                                   m = std::exp(z.re * kLn10);
                               const double a = z.im * kLn10;
                               return Cx{m * std::cos(a), m * std::sin(a)};
                           });
}

// The natural logarithm takes m itself as 1e+100 when a component is beyond
// the clamp (unlike the decimal forms, which clamp the components).
DSP_API int32_t dspi_log(dsp_vec *v) {
    return dsp::apply_same(v, [](double x) { return x < DBL_MIN ? kLnFloor : std::log(x); },
                           [](Cx z) {
                               const double m = dsp::magsq_capped(z);
                               if (m < DBL_MIN) return Cx{kLnFloor, 0.0};
                               const Cx c = dsp::clamp_huge(z);
                               return Cx{0.5 * std::log(m), std::atan2(c.im, c.re)};
                           });
}

DSP_API int32_t dspi_log10(dsp_vec *v) { return dspi_db(v, 1.0); }

DSP_API int32_t dspi_db(dsp_vec *v, double k) {
    return dsp::apply_same(v, [k](double x) { return real_log10(x, k); },
                           [k](Cx z) { return complex_log10(z, k); });
}

DSP_API int32_t dspi_sin(dsp_vec *v) { return dsp::apply_real_only(v, [](double x) { return std::sin(x); }); }
DSP_API int32_t dspi_cos(dsp_vec *v) { return dsp::apply_real_only(v, [](double x) { return std::cos(x); }); }
DSP_API int32_t dspi_tan(dsp_vec *v) { return dsp::apply_real_only(v, [](double x) { return std::tan(x); }); }
DSP_API int32_t dspi_atan(dsp_vec *v) { return dsp::apply_real_only(v, [](double x) { return std::atan(x); }); }
DSP_API int32_t dspi_tanh(dsp_vec *v) { return dsp::apply_real_only(v, [](double x) { return std::tanh(x); }); }

DSP_API int32_t dspi_asin(dsp_vec *v) {
    return dsp::apply_real_only(v, [](double x) { return std::fabs(x) > 1.0 ? 0.0 : std::asin(x); });
}

DSP_API int32_t dspi_acos(dsp_vec *v) {
    return dsp::apply_real_only(v, [](double x) { return std::fabs(x) > 1.0 ? 0.0 : std::acos(x); });
}

DSP_API int32_t dspi_sinh(dsp_vec *v) {
    return dsp::apply_real_only(v, [](double x) {
        if (x > kExpGuard) return kHuge;
        if (x < -kExpGuard) return -kHuge;
        return std::sinh(x);
    });
}

DSP_API int32_t dspi_cosh(dsp_vec *v) {
    return dsp::apply_real_only(v, [](double x) { return std::fabs(x) > kExpGuard ? kHuge : std::cosh(x); });
}

DSP_API int32_t dspi_sinc(dsp_vec *v) {
    return dsp::apply_real_only(v, [](double x) { return x == 0.0 ? 1.0 : std::sin(x) / x; });
}

DSP_API int32_t dspi_besj0(dsp_vec *v) { return dsp::apply_real_only(v, plat::bessel_j0); }
DSP_API int32_t dspi_besj1(dsp_vec *v) { return dsp::apply_real_only(v, plat::bessel_j1); }
DSP_API int32_t dspi_besy0(dsp_vec *v) { return dsp::apply_real_only(v, plat::bessel_y0); }
DSP_API int32_t dspi_besy1(dsp_vec *v) { return dsp::apply_real_only(v, plat::bessel_y1); }

DSP_API int32_t dspi_besi0(dsp_vec *v) {
    return dsp::apply_real_only(v, [](double x) { return std::fabs(x) > kExpGuard ? kHuge : dsp::bessel_i0(x); });
}

DSP_API int32_t dspi_erf(dsp_vec *v) { return not_provided(v); }
DSP_API int32_t dspi_erfc(dsp_vec *v) { return not_provided(v); }
DSP_API int32_t dspi_gamma(dsp_vec *v) { return not_provided(v); }
DSP_API int32_t dspi_lgamma(dsp_vec *v) { return not_provided(v); }

DSP_API int32_t dspu_mag(const dsp_vec *src, dsp_vec *dst) {
    const int32_t rc = into_destination(src, dst, [](const double *x, double *y, int32_t n, bool cplx) {
        dsp::map_to_real(x, y, n, cplx, kMagReal, kMagCx);
    });
    if (rc == 0) dst->complex = 0;
    return rc;
}

DSP_API int32_t dspu_magsq(const dsp_vec *src, dsp_vec *dst) {
    const int32_t rc = into_destination(src, dst, [](const double *x, double *y, int32_t n, bool cplx) {
        dsp::map_to_real(x, y, n, cplx, real_magsq, kMagsqCx);
    });
    if (rc == 0) dst->complex = 0;
    return rc;
}

DSP_API int32_t dspu_sqrt(const dsp_vec *src, dsp_vec *dst) {
    return into_destination(src, dst, [](const double *x, double *y, int32_t n, bool cplx) {
        dsp::map_same(x, y, n, cplx, real_sqrt, complex_sqrt);
    });
}

}  // extern "C"
// clang-format on
