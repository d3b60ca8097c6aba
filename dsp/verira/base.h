/* verira: the vector record, the export macro and the status convention. */
#ifndef VERIRA_BASE_H
#define VERIRA_BASE_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define DSP_API __declspec(dllexport)
#elif defined(__GNUC__)
#define DSP_API __attribute__((visibility("default")))
#else
#define DSP_API
#endif

#ifdef __cplusplus
#define DSP_BEGIN_DECLS extern "C" {
#define DSP_END_DECLS }
#else
#define DSP_BEGIN_DECLS
#define DSP_END_DECLS
#endif

/* <complex.h> defines a macro named "complex"; keep it away from the field. */
#if defined(__GNUC__) || defined(__clang__)
#pragma push_macro("complex")
#endif
#undef complex

/*
 * The vector record.  Samples are 64-bit floats; a complex record holds
 * 2 * points doubles, interleaved (re0, im0, re1, im1, ...).
 *
 * Storage states:
 *   capacity > 0               owned: data is a block of capacity doubles
 *                              that the library allocated and will release
 *   capacity <= 0, data != 0   borrowed: the caller's array; never released,
 *                              moved into an owned block when it must grow
 *   capacity <= 0, data == 0   empty
 * Storage grows to exactly the need (points, times 2 when complex) and never
 * shrinks.  Give every record dsp_init before first use and dsp_destroy when
 * done.
 *
 * Code that includes <complex.h> cannot name the complex field (the macro
 * turns v.complex into v._Complex); it reads and sets the flag with
 * dsp_is_complex and dsp_set_complex below.
 */
typedef struct dsp_vec {
    double delta;     /* spacing of samples on the x axis */
    double *data;     /* sample storage */
    int32_t capacity; /* doubles owned behind data */
    int32_t points;   /* samples (a complex sample counts once) */
    int32_t complex;  /* 0 real, non-zero complex (the library writes 0/1) */
    int32_t reserved; /* zeroed by dsp_init/dsp_destroy, otherwise untouched */
} dsp_vec;

/* 1 when the record holds complex samples, 0 when real (or v is null). */
static inline int32_t dsp_is_complex(const dsp_vec *v) { return v != NULL && v->complex != 0; }
/* Marks the record complex (flag non-zero, stored as 1) or real; the storage
 * is not touched, so set it before sizing the record.  0, or -1 for null. */
static inline int32_t dsp_set_complex(dsp_vec *v, int32_t flag) {
    if (v == NULL) return -1;
    v->complex = flag != 0;
    return 0;
}

#if defined(__GNUC__) || defined(__clang__)
#pragma pop_macro("complex")
#endif

/* Status codes. */
#define DSP_OK 0
#define DSP_ERROR (-1)

#endif
