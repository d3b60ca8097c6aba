// Bessel functions of the platform's mathematics library, with the domain
// rule the vector library relies on: the second-kind functions give 0 for
// x <= 0 (where they are undefined or infinite) instead of NaN or -inf.
#ifndef PLATFORM_BESSEL_H
#define PLATFORM_BESSEL_H

namespace plat {

double bessel_j0(double x);
double bessel_j1(double x);
double bessel_y0(double x);  // 0 for x <= 0 (NaN stays NaN)
double bessel_y1(double x);  // 0 for x <= 0

}  // namespace plat

#endif
