/* verira: window family. */
#ifndef VERIRA_WINDOW_H
#define VERIRA_WINDOW_H

#include "base.h"

DSP_BEGIN_DECLS

DSP_END_DECLS

#endif
