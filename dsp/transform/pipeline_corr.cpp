// Correlation of a signal with a template through power-of-two FFTs.
#include "dsp/core/scratch.h"
#include "dsp/transform/pipeline_internal.h"

namespace {

bool overlaps(const dsp_vec *s, const dsp_vec *v) { return s == v || dsp::shares(s, v); }

// Forward transform of a padded operand: complex FFT when the result is to
// be complex, else the real FFT.
int32_t forward(dsp_vec *v, bool complex_result) { return complex_result ? dspi_fft(v, 0) : dspi_rfft(v); }

int32_t correlate(const dsp_vec *a, const dsp_vec *b, dsp_vec *dst, dsp_vec *spectrum, int32_t l, int32_t halve) {
    const int32_t n = b->points;
    // At least 2: the real inverse transform needs two bins.
    int32_t p = dsp::pow2_at_least(n);
    if (p < 0) return -1;
    if (p < 2) p = 2;
    // The shape of the two-operand frame of (b, a).
    const double delta = 0.5 * (b->delta + a->delta);
    const bool complex_result = a->complex != 0 || b->complex != 0;

    // The signal goes first: dst may be b.
    if (dsp_copy(spectrum, b) < 0) return -1;
    // Template padded with the scale P/L, so that the transform's 1/P leaves
    // the 1/L of the correlation.
    if (dspu_subvec(a, dst, 0, l) < 0 || dspi_zpad2(dst, p, DSP_ZPAD_FRONT | DSP_ZPAD_SCALE_RATIO) < 0) return -1;
    if (forward(dst, complex_result) < 0) return -1;
    if (dspi_zpad(spectrum, p) < 0 || forward(spectrum, complex_result) < 0) return -1;
    if (dspb_conj_mul(spectrum, dst, dst) < 0) return -1;
    if ((complex_result ? dspi_fft(dst, 1) : dspi_irfft(dst)) < 0) return -1;
    // Lags 0 ... N - L never reach the wrapped part of the P-point cycle.
    dst->delta = delta;
    dst->points = n - l + 1;
    if (halve != 0 && dspi_scale(dst, 0.5) < 0) return -1;
    return 0;
}

}  // namespace

extern "C" {

DSP_API int32_t dsph_corr(const dsp_vec *a, const dsp_vec *b, dsp_vec *dst, dsp_vec *scratch, int32_t l,
                          int32_t halve) {
    if (!dsp::readable(a) || !dsp::readable(b) || dst == nullptr) return -1;
    if (l <= 0 || l > a->points || l > b->points) return -1;
    // The transformed signal needs a record of its own: never a, b or dst.
    const bool own = scratch == nullptr || overlaps(scratch, a) || overlaps(scratch, b) || overlaps(scratch, dst);
    dsp::ScopedVec temp(own ? nullptr : scratch);
    return correlate(a, b, dst, temp.get(), l, halve);
}

DSP_API int32_t dspb_corr(const dsp_vec *a, const dsp_vec *b, dsp_vec *dst, dsp_vec *scratch, int32_t l) {
    return dsph_corr(a, b, dst, scratch, l, 0);
}

}  // extern "C"
