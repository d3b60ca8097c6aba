/* verira: vna family. */
#ifndef VERIRA_VNA_H
#define VERIRA_VNA_H

#include "base.h"

DSP_BEGIN_DECLS

DSP_END_DECLS

#endif
