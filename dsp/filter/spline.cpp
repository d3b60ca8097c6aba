// Cubic-spline second derivatives with four kinds of end condition.
//
// The interior rows are the usual continuity conditions on the second
// derivatives M[i].  A not-a-knot end drops its neighbouring point x[1] (or
// x[n-2]) from the system: one cubic spans the first (last) two intervals,
// the end row makes it pass through the dropped point, and afterwards M at
// the dropped point is interpolated linearly (the cubic's M is linear).  The
// reduced abscissae and ordinates live in work arrays, so y is only read.
#include <cmath>
#include <cstring>

#include "dsp/core/scratch.h"

namespace {

enum EndType { kNotAKnot = 0, kClamped = 1, kSecond = 2, kNatural = 3 };

// The n = 4 not-a-knot spline: the single cubic through the four points,
// in Newton form p = a0 + a1 (x-x0) + a2 (x-x0)(x-x1) + a3 (x-x0)(x-x1)(x-x2),
// so p'' = 2 a2 + 2 a3 ((x-x0) + (x-x1) + (x-x2)).
int32_t single_cubic(const double *x, const double *y, double *m) {
    double d[4] = {y[0], y[1], y[2], y[3]};
    for (int order = 1; order < 4; ++order)
        for (int i = 3; i >= order; --i) d[i] = (d[i] - d[i - 1]) / (x[i] - x[i - order]);
    for (int i = 0; i < 4; ++i) {
        m[i] = 2.0 * d[2] + 2.0 * d[3] * ((x[i] - x[0]) + (x[i] - x[1]) + (x[i] - x[2]));
        if (!std::isfinite(m[i])) return -1;
    }
    return 0;
}

// One end row of the reduced system, as coefficients of the end unknown
// (diag) and its neighbour (off) with the right-hand side.
struct EndRow {
    double diag, off, rhs;
};

// Not-a-knot row: one cubic over [xa, xb] through the dropped point xm;
// ha = xm - xa, hb = xb - xm; wa, wb weigh the end and far M values.
EndRow not_a_knot(double ya, double ym, double yb, double ha, double hb, bool at_start) {
    const double s = ha + hb;
    const double a = hb / s;  // weight of the left end at xm
    const double b = ha / s;  // weight of the right end at xm
    const double rhs = (ym - a * ya - b * yb) * 6.0 / (s * s);
    const double left = a * a * a - a, right = b * b * b - b;
    return at_start ? EndRow{left, right, rhs} : EndRow{right, left, rhs};
}

}  // namespace

extern "C" {

DSP_API int32_t dspb_cspline_2d(const dsp_vec *xv, const dsp_vec *yv, dsp_vec *y2, double start_value, double end_value,
                                int32_t start_type, int32_t end_type) {
    if (!dsp::readable(xv) || !dsp::readable(yv) || !y2) return -1;
    if (xv->complex || yv->complex || xv->points != yv->points) return -1;
    const int32_t n = xv->points;
    if (n < 4) return -1;
    const double *x = xv->data;
    const double *y = yv->data;
    for (int32_t i = 1; i < n; ++i)
        if (!(x[i] - x[i - 1] > 0.0)) return -1;
    if (start_type < 0 || start_type > 3 || end_type < 0 || end_type > 3) return -1;

    // Work arrays: reduced abscissae and ordinates, the three diagonals and
    // the right-hand side (n values each).
    dsp::ScopedVec work;
    // Counted in 64 bits: 6 n overflows a 32-bit count from n = 357913942.
    const int64_t work_doubles = dsp::need_of(6 * static_cast<int64_t>(n), 0);
    work->points = static_cast<int32_t>(work_doubles);
    if (work_doubles < 0 || dsp_alloc(work.get()) < 0) return -1;
    double *rx = work->data, *ry = rx + n, *sub = ry + n, *dia = sub + n, *sup = dia + n, *rhs = sup + n;
    double m4[4];
    int32_t status = 0;
    const bool drop_first = start_type == kNotAKnot, drop_last = end_type == kNotAKnot;
    if (n == 4 && drop_first && drop_last) {
        status = single_cubic(x, y, m4);
    } else {
        int32_t m = 0;
        for (int32_t i = 0; i < n; ++i) {
            if ((drop_first && i == 1) || (drop_last && i == n - 2)) continue;
            rx[m] = x[i];
            ry[m] = y[i];
            ++m;
        }
        for (int32_t k = 1; k < m - 1; ++k) {
            const double h0 = rx[k] - rx[k - 1], h1 = rx[k + 1] - rx[k];
            sub[k] = h0;
            dia[k] = 2.0 * (h0 + h1);
            sup[k] = h1;
            rhs[k] = 6.0 * ((ry[k + 1] - ry[k]) / h1 - (ry[k] - ry[k - 1]) / h0);
        }
        EndRow first{1.0, 0.0, 0.0}, last{1.0, 0.0, 0.0};
        const double h1 = x[1] - x[0], hn = x[n - 1] - x[n - 2];
        switch (start_type) {
            case kNotAKnot:
                first = not_a_knot(y[0], y[1], y[2], h1, x[2] - x[1], true);
                break;
            case kClamped:
                first = {2.0, 1.0, 6.0 / h1 * ((y[1] - y[0]) / h1 - start_value)};
                break;
            case kSecond:
                first = {1.0, 0.0, start_value};
                break;
            default:
                break;
        }
        switch (end_type) {
            case kNotAKnot:
                last = not_a_knot(y[n - 3], y[n - 2], y[n - 1], x[n - 2] - x[n - 3], hn, false);
                break;
            case kClamped:
                last = {2.0, 1.0, 6.0 / hn * (end_value - (y[n - 1] - y[n - 2]) / hn)};
                break;
            case kSecond:
                last = {1.0, 0.0, end_value};
                break;
            default:
                break;
        }
        dia[0] = first.diag, sup[0] = first.off, rhs[0] = first.rhs;
        dia[m - 1] = last.diag, sub[m - 1] = last.off, rhs[m - 1] = last.rhs;
        // Tridiagonal elimination, then back substitution into rhs.
        for (int32_t k = 1; k < m; ++k) {
            const double q = sub[k] / dia[k - 1];
            dia[k] -= q * sup[k - 1];
            rhs[k] -= q * rhs[k - 1];
        }
        rhs[m - 1] /= dia[m - 1];
        for (int32_t k = m - 2; k >= 0; --k) rhs[k] = (rhs[k] - sup[k] * rhs[k + 1]) / dia[k];
        for (int32_t k = 0; k < m; ++k)
            if (!std::isfinite(rhs[k])) status = -1;
    }
    // The full set of M values (into the spent sub-diagonal), then y2: all
    // reads of x and y are done before y2, which may share their storage,
    // is grown and written.
    double *full = sub;
    if (status == 0) {
        if (n == 4 && drop_first && drop_last) {
            for (int i = 0; i < 4; ++i) full[i] = m4[i];
        } else {
            int32_t k = 0;
            for (int32_t i = 0; i < n; ++i) {
                if ((drop_first && i == 1) || (drop_last && i == n - 2)) continue;
                full[i] = rhs[k++];
            }
            if (drop_first) {
                const double ha = x[1] - x[0], hb = x[2] - x[1];
                full[1] = (ha * full[2] + hb * full[0]) / (ha + hb);
            }
            if (drop_last) {
                const double ha = x[n - 2] - x[n - 3], hb = x[n - 1] - x[n - 2];
                full[n - 2] = (ha * full[n - 1] + hb * full[n - 3]) / (ha + hb);
            }
        }
        y2->points = n;
        y2->complex = 0;
        y2->delta = (xv->delta + yv->delta) * 0.5;
        status = dsp_alloc(y2);
    }
    if (status == 0) std::memcpy(y2->data, full, sizeof(double) * static_cast<std::size_t>(n));
    return status;
}

}  // extern "C"
