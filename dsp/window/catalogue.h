// The window catalogue: kinds, their cosine-sum coefficient rows and shape
// parameters, and the dispatch from a kind to its generator.
#ifndef DSP_WINDOW_CATALOGUE_H
#define DSP_WINDOW_CATALOGUE_H

#include "dsp/verira.h"

namespace dsp::win {

// Kinds 0 ... 24 exist; kind 24 has no name.
constexpr int32_t kKindCount = 25;

inline bool is_flat_top(int32_t kind) { return kind >= 8 && kind <= 13; }

// True for the kinds whose generator accepts the length option 0x8.
inline bool takes_length(int32_t kind) { return kind == 0 || (kind >= 2 && kind <= 13); }

// Cosine-sum coefficient row (a0, a1, ...) of kind 0 or 2 ... 13 in mode
// 0, 1 or 2; count 0 and null for any other kind or mode.
struct CosRow {
    const double *a;
    int32_t count;
};
CosRow cosine_row(int32_t kind, int32_t mode);

// a0 of the kind's mode-0 row (1.0 for the kinds without a row).
double mode0_a0(int32_t kind);

// Runs the kind's generator on w (real, points = N) with the options
// (mode 0x3, symmetric 0x4, length 0x8) and length parameter.  0 or -1
// (unknown kind, an option the kind rejects, complex w, with 0x8 a length
// that is not finite and > 0).
int32_t generate(dsp_vec *w, int32_t kind, int32_t options, double length);

}  // namespace dsp::win

#endif
