// Random draws derived from the platform's 15-bit source.  One process-wide
// state (the source and the cached normal deviate), not thread safe.
#ifndef DSP_CORE_RANDOM_H
#define DSP_CORE_RANDOM_H

#include <cstdint>

namespace dsp {

// Uniform in [0, 1) from four 15-bit values (60 random bits).
double rand_uniform();
// 31-bit non-negative integer from three 15-bit values.
int32_t rand_int31();
// Normal deviate (mean 0, variance 1), Marsaglia's polar method; every
// second call returns the value cached by the one before.
double rand_normal();
// Exponential deviate (mean 1): -ln(max(u, DBL_MIN)).
double rand_exponential();
// Laplace deviate: an exponential deviate with a random sign.
double rand_laplace();
// Forgets the cached normal deviate (tests that reseed the source).
void rand_clear_cache();

}  // namespace dsp

#endif
