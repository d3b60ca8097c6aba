#include "platform/fpscr.h"

#if defined(__arm__) && defined(__ARM_FP)

// 32-bit ARM with a VFP unit: the register itself.
namespace plat {

uint32_t fpscr_read() {
    uint32_t v;
    __asm__ volatile("vmrs %0, fpscr" : "=r"(v));
    return v;
}

void fpscr_write(uint32_t value) { __asm__ volatile("vmsr fpscr, %0" : : "r"(value) : "memory"); }

void fpscr_clear_vector_length() {
    const uint32_t v = fpscr_read();
    if (v & kFpscrLenMask) fpscr_write(v & ~kFpscrLenMask);
}

bool fpscr_is_hardware() { return true; }

uint32_t fpscr_host_detail() { return 0; }

void fpscr_restore(uint32_t value, uint32_t) { fpscr_write(value); }

}  // namespace plat

#else

#include <cfenv>
#if defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__))
#include <xmmintrin.h>
#define PLAT_FPSCR_SSE 1
#endif

namespace plat {
namespace {

// Fields without a host counterpart, per thread as the register would be.
thread_local uint32_t shadow = 0;

// The host's exception flags in FPSCR order (bit 0 invalid ... bit 4 inexact).
struct FlagMap {
    uint32_t fpscr;
    int host;
};
constexpr FlagMap kFlags[] = {
#ifdef FE_INVALID
    {0x01u, FE_INVALID},
#endif
#ifdef FE_DIVBYZERO
    {0x02u, FE_DIVBYZERO},
#endif
#ifdef FE_OVERFLOW
    {0x04u, FE_OVERFLOW},
#endif
#ifdef FE_UNDERFLOW
    {0x08u, FE_UNDERFLOW},
#endif
#ifdef FE_INEXACT
    {0x10u, FE_INEXACT},
#endif
};

// The rounding field in FPSCR order: nearest, toward +inf, toward -inf,
// toward zero.  The host macros carry their own encodings (x86 has the two
// directed modes the other way round), so map by name, never by value.
int host_round(uint32_t rmode) {
    switch (rmode) {
#ifdef FE_UPWARD
        case 1:
            return FE_UPWARD;
#endif
#ifdef FE_DOWNWARD
        case 2:
            return FE_DOWNWARD;
#endif
#ifdef FE_TOWARDZERO
        case 3:
            return FE_TOWARDZERO;
#endif
        default:
            return FE_TONEAREST;
    }
}

uint32_t fpscr_round(int host) {
#ifdef FE_UPWARD
    if (host == FE_UPWARD) return 1;
#endif
#ifdef FE_DOWNWARD
    if (host == FE_DOWNWARD) return 2;
#endif
#ifdef FE_TOWARDZERO
    if (host == FE_TOWARDZERO) return 3;
#endif
    return 0;
}

#ifdef PLAT_FPSCR_SSE
// MXCSR: flags IE 0x1, DE 0x2, ZE 0x4, OE 0x8, UE 0x10, PE 0x20; DAZ 0x40;
// FTZ 0x8000.  ARM's flush-to-zero flushes inputs and results, so it maps to
// FTZ and DAZ together.
constexpr uint32_t kMxcsrFlags = 0x3Fu;
constexpr uint32_t kMxcsrDenormal = 0x02u;
constexpr uint32_t kMxcsrFlush = 0x8040u;
constexpr uint32_t kMxcsrFtz = 0x8000u;
constexpr uint32_t kHardwareMask = kFpscrFlagsMask | kFpscrRModeMask | kFpscrFlushToZero;
#else
constexpr uint32_t kHardwareMask = 0x1Fu | kFpscrRModeMask;
#endif

}  // namespace

uint32_t fpscr_read() {
    uint32_t v = shadow;
    const int raised = std::fetestexcept(FE_ALL_EXCEPT);
    for (const FlagMap &f : kFlags)
        if (raised & f.host) v |= f.fpscr;
    v |= fpscr_round(std::fegetround()) << kFpscrRModeShift;
#ifdef PLAT_FPSCR_SSE
    const uint32_t mx = _mm_getcsr();
    if (mx & kMxcsrDenormal) v |= 0x80u;
    if (mx & kMxcsrFtz) v |= kFpscrFlushToZero;
#endif
    return v;
}

void fpscr_write(uint32_t value) {
    shadow = value & ~kHardwareMask;
    std::fesetround(host_round((value & kFpscrRModeMask) >> kFpscrRModeShift));
    std::feclearexcept(FE_ALL_EXCEPT);
#ifdef PLAT_FPSCR_SSE
    // Set the flags in MXCSR directly: that raises no trap and leaves the
    // x87 unit's flags clear.
    uint32_t mx = _mm_getcsr() & ~(kMxcsrFlags | kMxcsrFlush);
    if (value & 0x01u) mx |= 0x01u;
    if (value & 0x02u) mx |= 0x04u;
    if (value & 0x04u) mx |= 0x08u;
    if (value & 0x08u) mx |= 0x10u;
    if (value & 0x10u) mx |= 0x20u;
    if (value & 0x80u) mx |= kMxcsrDenormal;
    if (value & kFpscrFlushToZero) mx |= kMxcsrFlush;
    _mm_setcsr(mx);
#else
    int raise = 0;
    for (const FlagMap &f : kFlags)
        if (value & f.fpscr) raise |= f.host;
    if (raise) std::feraiseexcept(raise);
#endif
}

void fpscr_clear_vector_length() { shadow &= ~kFpscrLenMask; }

bool fpscr_is_hardware() { return false; }

#ifdef PLAT_FPSCR_SSE
uint32_t fpscr_host_detail() { return _mm_getcsr() & kMxcsrFlush; }

void fpscr_restore(uint32_t value, uint32_t detail) {
    fpscr_write(value);
    if (((value & kFpscrFlushToZero) != 0) == ((detail & kMxcsrFtz) != 0))
        _mm_setcsr((_mm_getcsr() & ~kMxcsrFlush) | (detail & kMxcsrFlush));
}
#else
uint32_t fpscr_host_detail() { return 0; }

void fpscr_restore(uint32_t value, uint32_t) { fpscr_write(value); }
#endif

}  // namespace plat

#endif
