// Calibrated spectrum pipelines: window, amplitude scaling, zero padding,
// transform and centring, and the inverse of that chain.
#include "dsp/core/internal.h"
#include "dsp/transform/pipeline_internal.h"
#include "dsp/window/catalogue.h"

namespace {

// The pipeline rotates to zero phase (and back) for every kind but 0, and
// for kind 0 too when asked to.
bool rotates(int32_t kind, int32_t options) {
    return kind != 0 || (options & (DSP_SPEC_ZERO_PHASE | DSP_SPEC_ROTATE_UNIFORM)) != 0;
}

// Rotation option handed to the windowing call.
int32_t window_rotation(int32_t options) {
    return (options & (DSP_SPEC_ZERO_PHASE | DSP_SPEC_ROTATE_UNIFORM)) != 0 ? DSP_WOPT_ROTATE_UNIFORM : 0;
}

// Pre-windowed data only get the rotation the window would have applied.
int32_t rotate_windowed(dsp_vec *v, int32_t kind, int32_t options) {
    return rotates(kind, options) ? dspi_swap_halves2(v) : 0;
}

// Window of length x on the n samples of v, mean normalised.  The kinds
// without a length form take their plain n-point window when x is a whole
// number of samples: it is the window the length option would give.  An
// empty record (x = 0) has nothing to window and takes the plain form too.
int32_t window_with_length(dsp_vec *v, int32_t kind, int32_t options, double x) {
    const int32_t rot = window_rotation(options);
    if (v->points <= 0 || (!dsp::win::takes_length(kind) && dsp::nearly_equal(x, v->points)))
        return dspi_window2(v, kind, rot, 0.0);
    return dspi_window2(v, kind, DSP_WOPT_LENGTH | rot, x);
}

// Amplitude scaling of a forward transform of n samples.
int32_t forward_scale(dsp_vec *v, int32_t options, double sum_factor) {
    if ((options & DSP_SPEC_ZERO_PHASE) != 0) return dspi_scale(v, sum_factor);
    if ((options & DSP_SPEC_TWO_SIDED) == 0) return dspi_scale(v, 2.0);
    return 0;
}

// Undoes forward_scale and the rotation after an inverse transform.
int32_t inverse_finish(dsp_vec *v, int32_t kind, int32_t options) {
    if (rotates(kind, options) && dspi_swap_halves(v) < 0) return -1;
    if ((options & DSP_SPEC_ZERO_PHASE) != 0) return v->points > 0 ? dspi_scale(v, 1.0 / v->points) : 0;
    if ((options & DSP_SPEC_TWO_SIDED) == 0) return dspi_scale(v, 0.5);
    return 0;
}

// Forward transform into single-sided bins (real input without 0x02) or
// centred two-sided bins.
int32_t centred_transform(dsp_vec *v, bool real_input, int32_t options, int32_t (*real_transform)(dsp_vec *),
                          int32_t (*complex_transform)(dsp_vec *, int32_t)) {
    if (real_input && (options & DSP_SPEC_TWO_SIDED) == 0) return real_transform(v);
    if (complex_transform(v, 0) < 0) return -1;
    return dspi_swap_halves(v);
}

// Placement and scaling of the padding (and of the inverse shortening):
// split without scaling for the zero-phase sum scaling; otherwise at the end
// for an unrotated kind 0, else split so that the zero-phase centre stays at
// sample 0, both scaled by the length ratio.
int32_t pad_placement(int32_t kind, int32_t options) {
    if ((options & DSP_SPEC_ZERO_PHASE) != 0) return DSP_ZPAD_SPLIT | DSP_ZPAD_SCALE_NONE;
    return rotates(kind, options) ? DSP_ZPAD_SPLIT : DSP_ZPAD_FRONT;
}

// Options 0x04, 0x10 and 0x80 use the whole record: m and f are ignored.
// A fraction outside (0, 1] counts as 1.
void whole_record(int32_t options, int32_t *m, double *f) {
    if ((options & (DSP_SPEC_ZERO_PHASE | DSP_SPEC_ROTATE_UNIFORM | DSP_SPEC_RAW)) != 0) {
        *m = 0;
        *f = 0.0;
    }
    if (!(*f > 0.0 && *f <= 1.0)) *f = 1.0;
}

int32_t fft_forward(const dsp_vec *src, dsp_vec *dst, int32_t m, double f, int32_t kind, int32_t options) {
    const bool real_input = src->complex == 0;
    whole_record(options, &m, &f);
    if (m <= 0) m = src->points;
    const int32_t p = dsp::pow2_at_least(m);
    if (p < 0) return -1;
    double x = p * f;
    if (x > src->points) x = src->points;
    const int32_t n = dsp::iceil(x);

    if (dspu_subvec(src, dst, 0, n) < 0) return -1;
    if ((options & DSP_SPEC_RAW) != 0) {
        if (dspi_zpad2(dst, p, DSP_ZPAD_FRONT | DSP_ZPAD_SCALE_NONE) < 0) return -1;
        return dspi_fft(dst, 0) < 0 ? -1 : 0;
    }
    const int32_t rc = (options & DSP_SPEC_WINDOWED) != 0 ? rotate_windowed(dst, kind, options)
                                                          : window_with_length(dst, kind, options, x);
    if (rc < 0) return -1;
    if (forward_scale(dst, options, p) < 0) return -1;
    if (dspi_zpad2(dst, p, pad_placement(kind, options)) < 0) return -1;
    return centred_transform(dst, real_input, options, dspi_rfft, dspi_fft) < 0 ? -1 : 0;
}

int32_t fft_inverse(const dsp_vec *src, dsp_vec *dst, int32_t m, double f, int32_t kind, int32_t options) {
    whole_record(options, &m, &f);
    const bool two_sided = (options & (DSP_SPEC_TWO_SIDED | DSP_SPEC_TWO_SIDED_INPUT)) != 0;
    if (m <= 0) {
        // A half spectrum of points bins comes from 2 points - 2 samples,
        // formed in 64 bits: above 2^30 it is beyond the largest transform.
        const int64_t implied = two_sided || (options & DSP_SPEC_RAW) != 0 ? src->points : 2 * int64_t{src->points} - 2;
        if (implied > (INT64_C(1) << 30)) return -1;
        m = static_cast<int32_t>(implied);
    }
    const int32_t p = dsp::pow2_at_least(m);
    if (p < 0) return -1;

    if ((options & DSP_SPEC_RAW) != 0) {
        if (dspu_subvec(src, dst, 0, p) < 0 || dspi_zpad(dst, p) < 0) return -1;
        return dspi_fft(dst, 1) < 0 ? -1 : 0;
    }
    if (!two_sided) {
        const int32_t bins = p / 2 + 1;
        if (dspu_subvec(src, dst, 0, bins) < 0 || dspi_zpad(dst, bins) < 0) return -1;
        if (dspi_irfft(dst) < 0) return -1;
    } else {
        if (dsp_copy(dst, src) < 0 || dspi_swap_halves2(dst) < 0) return -1;
        const int32_t rc = dst->points > p ? dspi_unzpad(dst, p, DSP_ZPAD_SPLIT | DSP_ZPAD_SCALE_NONE)
                                           : dspi_zpad2(dst, p, DSP_ZPAD_SPLIT | DSP_ZPAD_SCALE_NONE);
        if (rc < 0 || dspi_fft(dst, 1) < 0) return -1;
    }
    if (dspi_unzpad(dst, dsp::iceil(p * f), pad_placement(kind, options)) < 0) return -1;
    return inverse_finish(dst, kind, options) < 0 ? -1 : 0;
}

int32_t dft_forward(const dsp_vec *src, dsp_vec *dst, int32_t kind, int32_t options) {
    const bool real_input = src->complex == 0;
    if (dsp_copy(dst, src) < 0) return -1;
    if ((options & DSP_SPEC_RAW) != 0) return dspi_dft(dst, 0) < 0 ? -1 : 0;
    const int32_t rc = (options & DSP_SPEC_WINDOWED) != 0 ? rotate_windowed(dst, kind, options)
                                                          : dspi_window(dst, kind, window_rotation(options));
    if (rc < 0) return -1;
    if (forward_scale(dst, options, dst->points > 0 ? dst->points : 1.0) < 0) return -1;
    return centred_transform(dst, real_input, options, dspi_rdft, dspi_dft) < 0 ? -1 : 0;
}

int32_t dft_inverse(const dsp_vec *src, dsp_vec *dst, int32_t kind, int32_t options) {
    if (dsp_copy(dst, src) < 0) return -1;
    if ((options & DSP_SPEC_RAW) != 0) return dspi_dft(dst, 1) < 0 ? -1 : 0;
    if ((options & (DSP_SPEC_TWO_SIDED | DSP_SPEC_TWO_SIDED_INPUT)) != 0) {
        if (dspi_swap_halves2(dst) < 0 || dspi_dft(dst, 1) < 0) return -1;
    } else {
        if (dspi_irdft(dst, (options & DSP_SPEC_ODD_LENGTH) != 0 ? 1 : 0) < 0) return -1;
    }
    return inverse_finish(dst, kind, options) < 0 ? -1 : 0;
}

}  // namespace

extern "C" {

DSP_API int32_t dsph_fft(const dsp_vec *src, dsp_vec *dst, int32_t m, double f, int32_t kind, int32_t options) {
    if (src == nullptr || dst == nullptr) return -1;
    if ((options & DSP_SPEC_INVERSE) != 0) return fft_inverse(src, dst, m, f, kind, options);
    return fft_forward(src, dst, m, f, kind, options);
}

DSP_API int32_t dsph_dft(const dsp_vec *src, dsp_vec *dst, int32_t kind, int32_t options) {
    if (src == nullptr || dst == nullptr) return -1;
    if ((options & DSP_SPEC_INVERSE) != 0) return dft_inverse(src, dst, kind, options);
    return dft_forward(src, dst, kind, options);
}

}  // extern "C"
