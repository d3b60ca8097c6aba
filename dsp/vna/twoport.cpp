// Twelve-term two-port correction and the exported matrix operations.
#include <cstddef>

#include "dsp/core/complex.h"
#include "dsp/verira.h"
#include "dsp/vna/matrix.h"
#include "dsp/vna/points.h"
#include "platform/fpscr.h"

using dsp::Cx;
using dsp::cx_at;
using dsp::cx_put;
using dsp::vna::Matrix;

namespace {

// Holds handles for the length of a call and releases them in any case.
template <int N>
struct Handles {
    // matrix_release ignores empty handles, so a call may return early with only some of them
    // created. Copying this struct would duplicate handles without raising their counts, so it
    // must stay where it is declared.
    Matrix m[N];
    ~Handles() {
        for (int i = N - 1; i >= 0; --i) dsp::vna::matrix_release(m[i]);
    }
};

// One point of the two-port correction; false when Y is singular.
// Element order in every array group: S11, S12, S21, S22, which is the
// row-major order of the 2 x 2 matrices.
bool correct_point(Matrix &x, Matrix &y, Matrix &r, const double *const track[4], const double *const match[4],
                   const double *const offset[4], const double *const meas[4], int32_t i) {
    // Forms X = (measured - offset) / tracking and Y = I + X * match element by element, then the
    // matrix product R = X * inverse(Y). X and Y are rewritten in full, so nothing carries over
    // from a previous point whose inversion stopped halfway.
    Cx *xe = dsp::vna::matrix_writable(x);
    Cx *ye = dsp::vna::matrix_writable(y);
    if (!xe || !ye) return false;
    for (int e = 0; e < 4; ++e) {
        // Only the S12 and S21 offsets can be null here, since Correct2Port rejects the other two.
        const Cx off = offset[e] ? cx_at(offset[e], i) : Cx{0.0, 0.0};
        xe[e] = (cx_at(meas[e], i) - off) / cx_at(track[e], i);
        ye[e] = xe[e] * cx_at(match[e], i);
    }
    // Elements 0 and 3 are the diagonal. With match all zero, Y is the identity and R equals X.
    ye[0].re += 1.0;
    ye[3].re += 1.0;
    return dsp::vna::matrix_invert(y) && dsp::vna::matrix_product(x, y, r);
}

}  // namespace

extern "C" {

DSP_API int32_t Correct2Port(const double *tracking_s11, const double *tracking_s12, const double *tracking_s21,
                             const double *tracking_s22, const double *match_s11, const double *match_s12,
                             const double *match_s21, const double *match_s22, const double *offset_s11,
                             const double *offset_s12, const double *offset_s21, const double *offset_s22,
                             const double *measured_s11, const double *measured_s12, const double *measured_s21,
                             const double *measured_s22, double *corrected_s11, double *corrected_s12,
                             double *corrected_s21, double *corrected_s22, int32_t start, int32_t end) {
    const double *const track[4] = {tracking_s11, tracking_s12, tracking_s21, tracking_s22};
    const double *const match[4] = {match_s11, match_s12, match_s21, match_s22};
    const double *const offset[4] = {offset_s11, offset_s12, offset_s21, offset_s22};
    const double *const meas[4] = {measured_s11, measured_s12, measured_s21, measured_s22};
    double *const out[4] = {corrected_s11, corrected_s12, corrected_s21, corrected_s22};
    for (int e = 0; e < 4; ++e)
        if (!track[e] || !match[e] || !meas[e]) return 0;
    if (!offset_s11 || !offset_s22 || start < 0) return 0;
    // An empty or reversed range takes no storage and writes nothing; start 5 with end 3 returns
    // -2.
    if (start >= end) return dsp::vna::points_done(start, end);

    Handles<3> h;
    for (Matrix &m : h.m)
        if (!dsp::vna::matrix_create(m, 2, 2)) return 0;
    for (int32_t i = start; i < end; ++i) {
        // A point's inputs are read before its outputs are written, so a corrected array may be
        // the measured one. A failed point becomes NaN and still counts in the return value.
        const bool ok = correct_point(h.m[0], h.m[1], h.m[2], track, match, offset, meas, i);
        const Cx *r = dsp::vna::matrix_elements(h.m[2]);
        for (int e = 0; e < 4; ++e)
            if (out[e]) cx_put(out[e], i, ok ? r[e] : dsp::cx_nan());
    }
    return dsp::vna::points_done(start, end);
}

DSP_API int32_t invert(double *matrix, int32_t n) {
    // An empty matrix counts as inverted, whatever the pointer.
    if (n <= 0) return 1;
    if (!matrix) return 0;
    const plat::FpscrScope saved;
    Handles<1> h;
    const uint32_t un = static_cast<uint32_t>(n);
    if (!dsp::vna::matrix_create(h.m[0], un, un)) return 0;
    Cx *a = dsp::vna::matrix_writable(h.m[0]);
    const std::size_t count = static_cast<std::size_t>(un) * un;
    for (std::size_t i = 0; i < count; ++i) a[i] = cx_at(matrix, static_cast<int64_t>(i));
    // The work is done on a copy, so the caller's matrix is unchanged on failure. On success a is
    // still valid, because a block with a single handle is inverted in place.
    if (!dsp::vna::matrix_invert(h.m[0])) return 0;
    for (std::size_t i = 0; i < count; ++i) cx_put(matrix, static_cast<int64_t>(i), a[i]);
    return 1;
}

DSP_API int32_t MatrixMult(const double *first, const double *second, double *product, int32_t r, int32_t c,
                           int32_t k) {
    if (r < 0 || c < 0 || k < 0) return -1;
    // For c above 0 this refuses a first matrix with more columns than rows: r = 2, c = 3 gives 9
    // > 6.
    if (static_cast<int64_t>(c) * c > static_cast<int64_t>(r) * c) return -1;
    const int64_t entries = static_cast<int64_t>(r) * k;
    if (entries > INT32_MAX) return -1;
    if (entries == 0) return 0;
    // With c = 0 the inputs have no elements and may be null; the product is then all zeros, from
    // empty sums.
    if (!product || (c > 0 && (!first || !second))) return -1;
    Handles<3> h;
    const uint32_t ur = static_cast<uint32_t>(r), uc = static_cast<uint32_t>(c), uk = static_cast<uint32_t>(k);
    if (!dsp::vna::matrix_create(h.m[0], ur, uc) || !dsp::vna::matrix_create(h.m[1], uc, uk) ||
        !dsp::vna::matrix_create(h.m[2], ur, uk))
        return -1;
    Cx *a = dsp::vna::matrix_writable(h.m[0]);
    Cx *b = dsp::vna::matrix_writable(h.m[1]);
    for (int64_t i = 0; i < static_cast<int64_t>(r) * c; ++i) a[i] = cx_at(first, i);
    for (int64_t i = 0; i < static_cast<int64_t>(c) * k; ++i) b[i] = cx_at(second, i);
    if (!dsp::vna::matrix_product(h.m[0], h.m[1], h.m[2])) return -1;
    const Cx *p = dsp::vna::matrix_elements(h.m[2]);
    // The inputs are taken row by row but the product is written column by column: with r = 2 and
    // k = 3, element (0, 1) goes from p[1] to product[2].
    for (int64_t i = 0; i < r; ++i)
        for (int64_t j = 0; j < k; ++j) cx_put(product, j * r + i, p[i * k + j]);
    return static_cast<int32_t>(entries);
}

}  // extern "C"
