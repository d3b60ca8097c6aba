/* verira: transform family. */
#ifndef VERIRA_TRANSFORM_H
#define VERIRA_TRANSFORM_H

#include "base.h"

DSP_BEGIN_DECLS

DSP_END_DECLS

#endif
