/* verira: file family. */
#ifndef VERIRA_FILE_H
#define VERIRA_FILE_H

#include "base.h"

DSP_BEGIN_DECLS

DSP_END_DECLS

#endif
