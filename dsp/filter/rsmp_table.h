// Kernel-table resampling: what the interpolator and the resampler objects
// share with the table builder.
#ifndef DSP_FILTER_RSMP_TABLE_H
#define DSP_FILTER_RSMP_TABLE_H

#include "dsp/core/internal.h"

namespace dsp {

// Table points of built-in kernel kind (8194, 13314, 2050, 10242, 13314), or
// -1 for an unknown kind.
int32_t rsmp_table_points(int32_t kind);

}  // namespace dsp

#endif
