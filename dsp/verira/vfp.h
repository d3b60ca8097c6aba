/* verira: vfp family. */
#ifndef VERIRA_VFP_H
#define VERIRA_VFP_H

#include "base.h"

DSP_BEGIN_DECLS

DSP_END_DECLS

#endif
