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
#  define CORVANE_API __declspec(dllexport)
#elif defined(__GNUC__)
#  define CORVANE_API __attribute__((visibility("default")))
#else
#  define CORVANE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
