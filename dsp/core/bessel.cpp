// I0 from two series: the power series sum (x/2)^(2k) / (k!)^2, k = 0..33,
// converges well up to |x| = 20; beyond, the asymptotic series
// e^|x| / sqrt(2 pi |x|) * sum ((2k-1)!!)^2 / (k! (8|x|)^k), k = 0..21.
// Both are evaluated by Horner's rule.
#include "dsp/core/bessel.h"

#include <cmath>

#include "dsp/core/complex.h"

namespace dsp {

namespace {

constexpr int kPowerTerms = 34;
constexpr int kAsymptoticTerms = 22;
constexpr double kSeriesLimit = 20.0;
using dsp::kTwoPi;

struct Coefficients {
    double power[kPowerTerms];            // 1 / (k!)^2
    double asymptotic[kAsymptoticTerms];  // ((2k-1)!!)^2 / k!
};

constexpr Coefficients make_coefficients() {
    Coefficients c{};
    c.power[0] = 1.0;
    for (int k = 1; k < kPowerTerms; ++k) c.power[k] = c.power[k - 1] / (double(k) * double(k));
    c.asymptotic[0] = 1.0;
    for (int k = 1; k < kAsymptoticTerms; ++k) {
        const double odd = 2.0 * k - 1.0;
        c.asymptotic[k] = c.asymptotic[k - 1] * odd * odd / double(k);
    }
    return c;
}

constexpr Coefficients kCoef = make_coefficients();

double horner(const double *c, int terms, double t) {
    double s = c[terms - 1];
    for (int k = terms - 2; k >= 0; --k) s = s * t + c[k];
    return s;
}

}  // namespace

double bessel_i0(double x) {
    const double ax = std::fabs(x);
    if (ax <= kSeriesLimit) {
        const double h = 0.5 * ax;
        return horner(kCoef.power, kPowerTerms, h * h);
    }
    const double t = 1.0 / (8.0 * ax);
    return std::exp(ax) / std::sqrt(kTwoPi * ax) * horner(kCoef.asymptotic, kAsymptoticTerms, t);
}

}  // namespace dsp
