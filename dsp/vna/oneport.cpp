// One-port error terms from three standards, one-port correction and the
// enhanced-response correction of a transmission measurement.
#include "dsp/core/complex.h"
#include "dsp/verira.h"
#include "dsp/vna/matrix.h"
#include "dsp/vna/points.h"
#include "platform/fpscr.h"

using dsp::Cx;
using dsp::cx_at;
using dsp::cx_put;

namespace {

// Solves the calibration system of one point; false when the three
// standards do not determine it.  x0 = e10e01 - e00 e11, x1 = e00,
// x2 = -e11, from gK x0 + x1 - gK mK x2 = mK (the error model rewritten
// as M = e00 + G (e10e01 - e00 e11) + G M e11).
bool solve_point(dsp::vna::Matrix &a, dsp::vna::Matrix &b, dsp::vna::Matrix &x, const Cx m[3], const Cx g[3]) {
    Cx *ae = dsp::vna::matrix_writable(a);
    Cx *be = dsp::vna::matrix_writable(b);
    if (!ae || !be) return false;
    for (int k = 0; k < 3; ++k) {
        ae[3 * k] = g[k];
        ae[3 * k + 1] = {1.0, 0.0};
        ae[3 * k + 2] = -(g[k] * m[k]);
        be[k] = m[k];
    }
    return dsp::vna::matrix_invert(a) && dsp::vna::matrix_product(a, b, x);
}

}  // namespace

extern "C" {

DSP_API int32_t Correct1Port(const double *directivity, const double *source_match, const double *reflection_tracking,
                             const double *measured, double *corrected, int32_t start, int32_t end) {
    if (!directivity || !source_match || !reflection_tracking || !measured || !corrected || start < 0) return 0;
    for (int32_t i = start; i < end; ++i) {
        const Cx d = cx_at(measured, i) - cx_at(directivity, i);
        const Cx g = d / (d * cx_at(source_match, i) + cx_at(reflection_tracking, i));
        cx_put(corrected, i, g);
    }
    return dsp::vna::points_done(start, end);
}

DSP_API void Compute1PortTerms(double *measured1, double *measured2, double *measured3, const double *standard1,
                               const double *standard2, const double *standard3, int32_t start, int32_t end) {
    if (!measured1 || !measured2 || !measured3 || !standard1 || !standard2 || !standard3 || start < 0 || start >= end)
        return;
    const plat::FpscrScope saved;
    // The matrices are had before the first point, so no point fails for
    // want of storage.
    dsp::vna::Matrix a, b, x;
    if (dsp::vna::matrix_create(a, 3, 3) && dsp::vna::matrix_create(b, 3, 1) && dsp::vna::matrix_create(x, 3, 1)) {
        for (int32_t i = start; i < end; ++i) {
            const Cx m[3] = {cx_at(measured1, i), cx_at(measured2, i), cx_at(measured3, i)};
            const Cx g[3] = {cx_at(standard1, i), cx_at(standard2, i), cx_at(standard3, i)};
            Cx e00 = dsp::cx_nan(), e11 = e00, e10e01 = e00;
            if (solve_point(a, b, x, m, g)) {
                const Cx *s = dsp::vna::matrix_elements(x);
                e00 = s[1];
                e11 = -s[2];
                e10e01 = s[0] - s[1] * s[2];
            }
            cx_put(measured1, i, e00);
            cx_put(measured2, i, e11);
            cx_put(measured3, i, e10e01);
        }
    }
    dsp::vna::matrix_release(x);
    dsp::vna::matrix_release(b);
    dsp::vna::matrix_release(a);
}

DSP_API int32_t ApplyEnhancedResponse(const double *directivity, const double *source_match,
                                      const double *reflection_tracking, const double *load_match,
                                      const double *transmission_tracking, const double *measured_s11,
                                      const double *measured_s21, double *corrected_s11, double *corrected_s21,
                                      int32_t start, int32_t end, uint8_t correct_load_match) {
    const bool use_load = correct_load_match != 0 && corrected_s11 != nullptr;
    if (!directivity || !source_match || !reflection_tracking || !transmission_tracking || !measured_s11 ||
        !measured_s21 || (use_load && !load_match) || start < 0)
        return 0;
    for (int32_t i = start; i < end; ++i) {
        const Cx e10e01 = cx_at(reflection_tracking, i);
        const Cx d = cx_at(measured_s11, i) - cx_at(directivity, i);
        const Cx z = cx_at(source_match, i) * d + e10e01;
        const Cx s21 = (e10e01 * cx_at(measured_s21, i)) / (z * cx_at(transmission_tracking, i));
        Cx s11 = d / z;
        if (use_load) s11 = s11 - cx_at(load_match, i) * (s21 * s21);
        if (corrected_s21) cx_put(corrected_s21, i, s21);
        if (corrected_s11) cx_put(corrected_s11, i, s11);
    }
    return dsp::vna::points_done(start, end);
}

}  // extern "C"
