// The floating-point status and control word, in the layout of the 32-bit
// ARM VFP register (FPSCR):
//   bits 0-4   cumulative exception flags: invalid, divide by zero,
//              overflow, underflow, inexact; bit 7 input denormal
//   bits 8-12, 15  trap enables
//   bits 16-18 vector length minus one, bits 20-21 vector stride
//   bits 22-23 rounding: 0 nearest, 1 toward +inf, 2 toward -inf, 3 toward 0
//   bit 24 flush-to-zero, bit 25 default NaN, bit 26 alternative half
//   bits 28-31 comparison flags N, Z, C, V
//
// On 32-bit ARM with a VFP unit this is the real register.  Elsewhere the
// word is emulated: the rounding mode, flush-to-zero and the exception flags
// are read from and written to the host's floating-point environment (so the
// host arithmetic follows them), and every other field is kept in a shadow
// word of the calling thread.
#ifndef PLATFORM_FPSCR_H
#define PLATFORM_FPSCR_H

#include <cstdint>

namespace plat {

constexpr uint32_t kFpscrFlagsMask = 0x9Fu;       // IOC DZC OFC UFC IXC IDC
constexpr uint32_t kFpscrLenMask = 0x70000u;      // vector length - 1
constexpr uint32_t kFpscrStrideMask = 0x300000u;  // vector stride
constexpr uint32_t kFpscrRModeMask = 0xC00000u;   // rounding mode
constexpr int kFpscrRModeShift = 22;
constexpr uint32_t kFpscrFlushToZero = 0x1000000u;
constexpr uint32_t kFpscrDefaultNaN = 0x2000000u;

uint32_t fpscr_read();
void fpscr_write(uint32_t value);

// Sets the vector-length field to 0 (cheaply: the emulated field lives in
// the shadow word, the hardware register is only written when it differs).
void fpscr_clear_vector_length();

// True when the word is the hardware register itself.
bool fpscr_is_hardware();

// Host settings behind the word that it cannot express (an emulating host
// may flush denormal results and inputs separately, the word has one bit
// for both); 0 on hardware.  fpscr_restore writes value and then puts
// those settings back, provided value's flush bit still agrees with them.
uint32_t fpscr_host_detail();
void fpscr_restore(uint32_t value, uint32_t detail);

// Saves the word when made and writes it back when it goes out of scope,
// so a call leaves the caller's rounding, flush and flags as it found them.
class FpscrScope {
  public:
    FpscrScope() : word_(fpscr_read()), detail_(fpscr_host_detail()) {}
    ~FpscrScope() { fpscr_restore(word_, detail_); }
    FpscrScope(const FpscrScope &) = delete;
    FpscrScope &operator=(const FpscrScope &) = delete;

  private:
    uint32_t word_;
    uint32_t detail_;
};

}  // namespace plat

#endif
