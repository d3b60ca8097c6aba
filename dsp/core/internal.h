// Internal helpers of the vector library, shared by every family.
#ifndef DSP_CORE_INTERNAL_H
#define DSP_CORE_INTERNAL_H

#include <cstddef>
#include <cstdint>

#include "dsp/verira.h"

namespace dsp {

// Stand-in for an infinite result (division by zero, overflow guards).
constexpr double kHuge = 1e+100;

// Doubles a record of this shape needs, or -1 when it would not fit a signed
// 32-bit count (or the byte size of one allocation).
int64_t need_of(int64_t points, int32_t complex_flag);
inline int64_t need_of(const dsp_vec *v) { return need_of(v->points, v->complex); }

// Doubles per sample.
inline int width(const dsp_vec *v) { return v->complex ? 2 : 1; }

// Samples of a record: its points, 0 when negative.
inline int32_t count_of(const dsp_vec *v) { return v->points > 0 ? v->points : 0; }

// Tolerant ceiling and floor to a signed 32-bit count: 0 for negative or NaN
// input, 2147483647 above that; a relative slack of 20 epsilon absorbs the
// rounding of computed lengths (3.0000000000000004 ceils to 3).
int32_t iceil(double x);
int32_t ifloor(double x);
// 1 when a == b or b/a lies within 1 +- 20 epsilon (both tiny counts as
// equal), else 0.
int32_t nearly_equal(double a, double b);

// The null rule: a call refuses (-1, nothing touched) a null record and a
// record whose samples it reads while they are not there - data null with
// points > 0, the state a failed growth leaves.  Calls that only size or fill
// a record take the latter: it is also a fresh record with its shape set.
// One test per record at the entry of a call, never in a loop.
inline bool readable(const dsp_vec *v) { return v != nullptr && (v->data != nullptr || v->points <= 0); }

// The two-operand frame: checks the operands (readable, dst given) and equal
// points, gives dst the mean delta, the combined complex flag and room for
// the result (keeping operand values when dst shares storage with an
// operand).  0 or -1.
int32_t frame2(const dsp_vec *a, const dsp_vec *b, dsp_vec *dst);

// True when the two records point at the same storage.
inline bool shares(const dsp_vec *a, const dsp_vec *b) { return a->data != nullptr && a->data == b->data; }

// The ordered steps of dsp_free_internal.  The release function of a unit's
// scratch state is registered when the state is first used (dsp::Scratch in
// dsp/core/scratch.h does it); the function returns 0 or -1.
enum class ReleaseStep : int {
    FirScratch = 0,  // three scratch records of the FIR filtering path
    StreamFir,       // scratch record of the streaming FIR filter
    BitrevTables,    // the two bit-reversal table caches of the FFT
    Dct,             // scratch record and raw buffer of the DCT
    Dft,             // two scratch records of the arbitrary-length DFT
    FilterShared,    // two records shared by filtering/decimation/resampling
    TwiddleTables,   // FFT twiddle-table cache
    WindowCache,     // window cache
    RsmpKernels,     // kernel tables and phase-major layout of the resampling interpolator
    Count
};
void register_release(ReleaseStep step, int32_t (*release)());

// Raw scratch buffers (not records): the platform heap, outside the hooks.
void *raw_alloc(std::size_t bytes);
void *raw_realloc(void *p, std::size_t bytes);
void raw_free(void *p);

}  // namespace dsp

#endif
