/* verira: resample family. */
#ifndef VERIRA_RESAMPLE_H
#define VERIRA_RESAMPLE_H

#include "base.h"

DSP_BEGIN_DECLS

DSP_END_DECLS

#endif
