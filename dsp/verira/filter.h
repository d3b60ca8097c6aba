/* verira: filter family. */
#ifndef VERIRA_FILTER_H
#define VERIRA_FILTER_H

#include "base.h"

DSP_BEGIN_DECLS

DSP_END_DECLS

#endif
