/*
 * Wraps the C library's Bessel functions; NaN fails the x <= 0 test and passes through.
 */
#include "platform/bessel.h"

#include <math.h>

namespace plat {

double bessel_j0(double x) { return ::j0(x); }
double bessel_j1(double x) { return ::j1(x); }
double bessel_y0(double x) { return x <= 0.0 ? 0.0 : ::y0(x); }
double bessel_y1(double x) { return x <= 0.0 ? 0.0 : ::y1(x); }

}  // namespace plat
