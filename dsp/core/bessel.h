// Modified Bessel function of the first kind, order 0 (the element-wise
// member dspi_besi0 and the Kaiser windows).
#ifndef DSP_CORE_BESSEL_H
#define DSP_CORE_BESSEL_H

namespace dsp {

// I0(x): power series for |x| <= 20, asymptotic series beyond.  Overflows to
// infinity above |x| ~ 713; callers guard the range they need.
double bessel_i0(double x);

}  // namespace dsp

#endif
