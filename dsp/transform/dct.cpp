// Discrete cosine transform (Makhoul's reordering over the real DFT).
#include "dsp/core/internal.h"

extern "C" {
DSP_API int32_t dspi_dct(dsp_vec *, int32_t) { return -1; }
}
