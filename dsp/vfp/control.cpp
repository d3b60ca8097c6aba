// The floating-point status and control word as seen by the application.
#include "dsp/verira.h"
#include "platform/fpscr.h"

namespace {
constexpr uint32_t kRunFast = plat::kFpscrFlushToZero | plat::kFpscrDefaultNaN;
}

extern "C" {

DSP_API uint32_t get_fpscr(void) { return plat::fpscr_read(); }

DSP_API uint32_t set_fpscr(uint32_t value) {
    const uint32_t previous = plat::fpscr_read();
    plat::fpscr_write(value);
    return previous;
}

// Changes only the two kRunFast bits and keeps the rest of the word. Returns the word just
// written, whereas set_fpscr returns the previous one for a later restore.
DSP_API uint32_t set_runfast(int32_t on) {
    const uint32_t w = plat::fpscr_read();
    const uint32_t value = on ? (w | kRunFast) : (w & ~kRunFast);
    plat::fpscr_write(value);
    return value;
}

// Sets bits 3 to 5 of b: 1 gives 0x39.
DSP_API uint32_t testASM(uint32_t a, uint32_t b) {
    (void)a;
    return b | 0x38u;
}

}  // extern "C"
