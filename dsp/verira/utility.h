/* verira: generators and rearranging utilities. */
#ifndef VERIRA_UTILITY_H
#define VERIRA_UTILITY_H

#include "base.h"

DSP_BEGIN_DECLS

/* A real record becomes complex with imaginary parts 0 (grown keeping the
 * contents); a complex record is unchanged.  0 or -1. */
DSP_API int32_t dspi_rtoc(dsp_vec *v);
/* Zero-pad to m samples when m > points (new samples 0 or 0 + 0i); otherwise
 * nothing.  0 or -1. */
DSP_API int32_t dspi_zpad(dsp_vec *v, int32_t m);

DSP_END_DECLS

#endif
