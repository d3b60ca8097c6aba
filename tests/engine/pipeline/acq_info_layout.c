/* The acquisition information record as a C program sees it: the chief
 * header compiles in this translation unit (with its layout checks) and the
 * offsets are handed to the C++ test for comparison. */
#include <stddef.h>

#include "engine/corvane.h"

void ACQ_INFO_LAYOUT_FN(size_t out[9]);

void ACQ_INFO_LAYOUT_FN(size_t out[9]) {
    out[0] = sizeof(AcqInfo);
    out[1] = offsetof(AcqInfo, ifBand);
    out[2] = offsetof(AcqInfo, reserved1);
    out[3] = offsetof(AcqInfo, ifMirror);
    out[4] = offsetof(AcqInfo, spectrumInverted);
    out[5] = offsetof(AcqInfo, hasSecondBlock);
    out[6] = offsetof(AcqInfo, reserved2);
    out[7] = offsetof(AcqInfo, ifOffset1);
    out[8] = offsetof(AcqInfo, ifOffset2);
}
