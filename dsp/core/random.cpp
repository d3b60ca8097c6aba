// Random draws derived from the platform's 15-bit source.
#include "dsp/core/random.h"

#include <cfloat>
#include <cmath>

#include "platform/rand15.h"

namespace dsp {

namespace {

constexpr double k2m15 = 1.0 / 32768.0;  // 2^-15

// True only while g_cached holds the unused second deviate of a pair.
bool g_have_cached = false;
double g_cached = 0.0;

}  // namespace

double rand_uniform() {
    const double r1 = plat::rand15();
    const double r2 = plat::rand15();
    const double r3 = plat::rand15();
    const double r4 = plat::rand15();
    // Horner form: r4 carries the most weight (2^-15) and r1 the least (2^-60).
    return ((((r1 * k2m15) + r2) * k2m15 + r3) * k2m15 + r4) * k2m15;
}

int32_t rand_int31() {
    const uint32_t r1 = static_cast<uint32_t>(plat::rand15());
    const uint32_t r2 = static_cast<uint32_t>(plat::rand15());
    const uint32_t r3 = static_cast<uint32_t>(plat::rand15());
    // r1 fills bits 16-30, the low bit of r2 bit 15, r3 bits 0-14; bit 31 stays clear.
    return static_cast<int32_t>(((((r1 & 0x7FFFu) << 1) | (r2 & 1u)) << 15) | (r3 & 0x7FFFu));
}

double rand_normal() {
    if (g_have_cached) {
        g_have_cached = false;
        return g_cached;
    }
    double x, y, s;
    do {
        x = 2.0 * rand_uniform() - 1.0;
        y = 2.0 * rand_uniform() - 1.0;
        // Zero would break the log and the division; from 1 up the point lies outside the unit
        // disc.
        s = x * x + y * y;
    } while (!(s > 0.0 && s < 1.0));
    const double f = std::sqrt(-2.0 * std::log(s) / s);
    g_cached = x * f;
    g_have_cached = true;
    return y * f;
}

double rand_exponential() {
    const double u = rand_uniform();
    // A zero draw gives about 708.4 instead of infinity.
    return -std::log(u > DBL_MIN ? u : DBL_MIN);
}

double rand_laplace() {
    const double e = rand_exponential();
    // Bit 14 is the top bit of the third draw.
    return (rand_int31() & 0x4000) ? -e : e;
}

// Without this, the next normal after a reseed could still come from the old sequence.
void rand_clear_cache() { g_have_cached = false; }

}  // namespace dsp
