/* verira: elementwise family. */
#ifndef VERIRA_ELEMENTWISE_H
#define VERIRA_ELEMENTWISE_H

#include "base.h"

DSP_BEGIN_DECLS

DSP_END_DECLS

#endif
