/*
 * Corvane: the FFT spectrum-analyzer engine.
 *
 * One process-wide engine, driven by the host application through plain
 * C functions.  Everything runs on the caller's thread; the engine holds no
 * locks, so call it from one thread at a time.  Usable from C99 and C++.
 */
#ifndef CORVANE_H
#define CORVANE_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define CORVANE_API __declspec(dllexport)
#elif defined(__GNUC__)
#define CORVANE_API __attribute__((visibility("default")))
#else
#define CORVANE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Memory and debug diagnostics -------------------------------------
 * None of these is needed for a measurement; all may be called at any time,
 * with or without an engine. */

/* Sets the numbered diagnostic parameter index (0 ... 16) of the engine's
 * frequency plan to value; -1.0 unsets it, any value >= 0 sets it (NaN
 * counts as unset).  Takes effect at the next planning.  Without an engine,
 * or with an index outside 0 ... 16, nothing is stored.  Returns index. */
CORVANE_API int32_t directiveMiscDiagParm(int32_t index, double value);

/* Kilobytes (rounded) of storage held by the engine's listed vectors. */
CORVANE_API int32_t dumpDspVectorAllocInfo(void);

/* Memory probe: the largest vector that can still be allocated, searched up
 * to limitKb kilobytes (a limit <= 0 searches nothing; limits are capped at
 * 16777215 kB), is stored through outKb in kilobytes when outKb is not null.
 * Returns that figure plus up to 8192 kB of 4 kB blocks the heap still gives
 * after it.  Everything allocated is freed before returning; the probe holds
 * up to the limit (plus 8 MB) for the duration of the call. */
CORVANE_API int32_t testApproxKbytesAvailable(int32_t limitKb, int32_t *outKb);

/* Debug level of the engine's prints (0 at load: silent).  Prints go to
 * standard error while the level is above 0. */
CORVANE_API void setDebugLevelSA(int32_t level);

#ifdef __cplusplus
}
#endif

#endif
