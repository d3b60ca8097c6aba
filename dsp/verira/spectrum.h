/* verira: spectrum family. */
#ifndef VERIRA_SPECTRUM_H
#define VERIRA_SPECTRUM_H

#include "base.h"

DSP_BEGIN_DECLS

DSP_END_DECLS

#endif
