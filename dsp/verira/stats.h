/* verira: stats family. */
#ifndef VERIRA_STATS_H
#define VERIRA_STATS_H

#include "base.h"

DSP_BEGIN_DECLS

DSP_END_DECLS

#endif
