// DFT of any length (chirp-z), real DFTs and Hermitian reconstruction.
#include "dsp/core/internal.h"

extern "C" {
DSP_API int32_t dspi_dft(dsp_vec *, int32_t) { return -1; }
DSP_API int32_t dspi_rdft(dsp_vec *) { return -1; }
DSP_API int32_t dspi_irdft(dsp_vec *, int32_t) { return -1; }
DSP_API int32_t dspi_orecon(dsp_vec *, int32_t) { return -1; }
DSP_API int32_t dspi_recon(dsp_vec *) { return -1; }
}
