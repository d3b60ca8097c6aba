// The two-operand family: the shared frame and its members.
#include <cstring>

#include "dsp/core/complex.h"
#include "dsp/core/scratch.h"

namespace {

using dsp::Cx;

// Which operands are complex; the mixed loops run backwards so that a real
// operand that is also the destination can be widened in place.
enum class Mix { RR, CC, RC, CR };

// True when v is another record over d's owned block.  Growing d may move
// that block; v's values are then where d's growth kept them, at d's new
// data, and v's own pointer is stale.  Decided before d is shaped.
bool views_owned(const dsp_vec *v, const dsp_vec *d) { return v != d && d->capacity > 0 && dsp::shares(v, d); }

// The null rule of the family: both operands readable, a destination given.
bool operands_ok(const dsp_vec *a, const dsp_vec *b, const dsp_vec *d) {
    return dsp::readable(a) && dsp::readable(b) && d != nullptr;
}

// Runs one member over the four combinations of real and complex operands.
// Op provides  double real(double a, double b)  and
// Cx cx(Cx a, Cx b, Mix m)  (a real operand arrives with imaginary part 0).
template <class Op>
int32_t run_binary(const dsp_vec *a, const dsp_vec *b, dsp_vec *d, const Op &op) {
    if (!operands_ok(a, b, d)) return -1;
    // Taken before frame2, which rewrites d->complex and with it the operand's own flag when d is
    // a or b.
    const bool ac = a->complex != 0;
    const bool bc = b->complex != 0;
    const bool a_in_d = views_owned(a, d), b_in_d = views_owned(b, d);
    if (dsp::frame2(a, b, d) < 0) return -1;
    const int32_t n = dsp::count_of(d);
    const double *x = a_in_d ? d->data : a->data;
    const double *y = b_in_d ? d->data : b->data;
    double *z = d->data;
    if (!ac && !bc) {
        for (int32_t i = 0; i < n; ++i) z[i] = op.real(x[i], y[i]);
    } else if (ac && bc) {
        for (int32_t i = 0; i < n; ++i) {
            // Both parts are computed before either is stored, since z may be the same array as x
            // or y.
            const Cx r = op.cx({x[2 * i], x[2 * i + 1]}, {y[2 * i], y[2 * i + 1]}, Mix::CC);
            z[2 * i] = r.re;
            z[2 * i + 1] = r.im;
        }
    } else if (!ac) {
        // With n = 3 and the real a stored in d, i = 2 reads x[2] and writes z[4] and z[5], then i
        // = 1 reads x[1] and writes z[2] and z[3]. Run forwards, the first sample would write z[1]
        // over x[1] before it is read.
        for (int32_t i = n - 1; i >= 0; --i) {
            const Cx r = op.cx({x[i], 0.0}, {y[2 * i], y[2 * i + 1]}, Mix::RC);
            z[2 * i] = r.re;
            z[2 * i + 1] = r.im;
        }
    } else {
        for (int32_t i = n - 1; i >= 0; --i) {
            const Cx r = op.cx({x[2 * i], x[2 * i + 1]}, {y[i], 0.0}, Mix::CR);
            z[2 * i] = r.re;
            z[2 * i + 1] = r.im;
        }
    }
    return 0;
}

struct AddOp {
    double real(double a, double b) const { return a + b; }
    Cx cx(Cx a, Cx b, Mix) const { return {a.re + b.re, a.im + b.im}; }
};

struct SubOp {
    double real(double a, double b) const { return a - b; }
    Cx cx(Cx a, Cx b, Mix m) const {
        // Negating b.im, rather than subtracting it from 0.0, turns a +0.0 into -0.0 instead of
        // +0.0.
        if (m == Mix::RC) return {a.re - b.re, -b.im};
        return {a.re - b.re, a.im - b.im};
    }
};

struct MulOp {
    double real(double a, double b) const { return a * b; }
    Cx cx(Cx a, Cx b, Mix m) const {
        // The mixed cases leave out the products with the absent imaginary part: 0 times an
        // infinity would put a NaN into the result.
        if (m == Mix::RC) return {a.re * b.re, a.re * b.im};
        if (m == Mix::CR) return {a.re * b.re, a.im * b.re};
        return {a.re * b.re - a.im * b.im, a.im * b.re + a.re * b.im};
    }
};

// Multiplies a by the conjugate of b, so the order of the operands matters: (1+2i) with (3+4i)
// gives 11+2i, the other way round 11-2i.
struct ConjMulOp {
    double real(double a, double b) const { return a * b; }
    Cx cx(Cx a, Cx b, Mix m) const {
        if (m == Mix::RC) return {a.re * b.re, -a.re * b.im};
        if (m == Mix::CR) return {a.re * b.re, a.im * b.re};
        return {a.re * b.re + a.im * b.im, a.im * b.re - a.re * b.im};
    }
};

struct DivOp {
    double real(double a, double b) const {
        // Division by zero has fixed results: 0 for 0/0, otherwise kHuge whatever the sign of a,
        // so -3/0 gives the same value as 3/0.
        if (b == 0.0) return a == 0.0 ? 0.0 : dsp::kHuge;
        return a / b;
    }
    Cx cx(Cx a, Cx b, Mix m) const {
        const bool a_zero = a.re == 0.0 && a.im == 0.0;
        if (m == Mix::CR) {
            if (b.re == 0.0) return a_zero ? Cx{0.0, 0.0} : Cx{dsp::kHuge, dsp::kHuge};
            const double r = 1.0 / b.re;
            return {a.re * r, a.im * r};
        }
        // Multiplies by the conjugate of b and divides by its squared magnitude: (1+2i)/(3+4i) has
        // q = 25 and gives 0.44+0.08i. A real a over a complex b comes this way too, with a.im =
        // 0.
        const double q = b.re * b.re + b.im * b.im;
        if (q > 0.0) return {(a.re * b.re + a.im * b.im) / q, (a.im * b.re - a.re * b.im) / q};
        return a_zero ? Cx{0.0, 0.0} : Cx{dsp::kHuge, dsp::kHuge};
    }
};

// Ties go to b; a real comparison with a NaN is false and returns a. Once either operand is
// complex, samples are ranked by magsq_capped and not by signed value: of -5 and 3 the real form
// picks -5, the complex form 3.
struct MinOp {
    double real(double a, double b) const { return b <= a ? b : a; }
    Cx cx(Cx a, Cx b, Mix) const { return dsp::magsq_capped(b) <= dsp::magsq_capped(a) ? b : a; }
};

// Equal samples yield b, as in MinOp. The complex form returns one operand's whole sample, not the
// larger real part paired with the larger imaginary part.
struct MaxOp {
    double real(double a, double b) const { return a <= b ? b : a; }
    Cx cx(Cx a, Cx b, Mix) const { return dsp::magsq_capped(a) <= dsp::magsq_capped(b) ? b : a; }
};

// Moves the running value b towards the new value a by the fraction w: w = 0.25, a = 8 and b = 4
// give 5. For finite input w = 0 keeps b. The range of w is not checked.
struct AvgAddOp {
    double w;
    double real(double a, double b) const { return b + w * (a - b); }
    Cx cx(Cx a, Cx b, Mix) const { return {b.re + w * (a.re - b.re), b.im + w * (a.im - b.im)}; }
};

// add and sub accept operands of different lengths: the shorter one is
// copied into a temporary and zero-padded.
template <class Op>
int32_t run_padded(const dsp_vec *a, const dsp_vec *b, dsp_vec *d, const Op &op) {
    if (!operands_ok(a, b, d)) return -1;
    if (a->points == b->points) return run_binary(a, b, d, op);
    const bool a_short = a->points < b->points;
    const dsp_vec *shorter = a_short ? a : b;
    const int32_t longer = a_short ? b->points : a->points;
    dsp::ScopedVec tmp;
    const int32_t rc = dsp_copy(tmp.get(), shorter);
    if (rc < 0) return rc;
    if (dspi_zpad(tmp.get(), longer) < 0) return -1;
    // The padded copy stands in on the same side as the operand it replaces; swapping the sides
    // would reverse the sign of sub.
    return a_short ? run_binary(tmp.get(), b, d, op) : run_binary(a, tmp.get(), d, op);
}

// Sets d's shape for a result of `points` samples; keeps the operand values
// when d shares storage with one of them.
int32_t shape_result(const dsp_vec *a, const dsp_vec *b, dsp_vec *d, int32_t points, int32_t cplx, int32_t old_points) {
    // The old complex flag and the sharing test are taken before d's fields change, because d may
    // itself be an operand. old_points arrives by value for the same reason: writing d->points
    // would change it.
    const int32_t old_cplx = d->complex;
    const bool shared = dsp::shares(d, a) || dsp::shares(d, b) || d == a || d == b;
    d->points = points;
    d->complex = cplx;
    return shared ? dsp_realloc(d, old_points, old_cplx) : dsp_alloc(d);
}

// Multiplies two polynomials given by their coefficients, which is the full linear convolution:
// {1, 2} and {3, 4} give {3, 10, 8}. d must not share storage with a or b, since it is reshaped
// and cleared before they are read.
int32_t pmul_into(const dsp_vec *a, const dsp_vec *b, dsp_vec *d) {
    const int32_t na = dsp::count_of(a);
    const int32_t nb = dsp::count_of(b);
    // Added in 64 bits because the sum of two int32 counts can overflow. If either operand is
    // empty the product is empty too, instead of having nb - 1 or na - 1 points.
    const int64_t n = (na > 0 && nb > 0) ? int64_t(na) + nb - 1 : 0;
    const int32_t cplx = (a->complex || b->complex) ? 1 : 0;
    if (dsp::need_of(n, cplx) < 0) return -1;  // before d is reshaped
    d->delta = (a->delta + b->delta) * 0.5;
    d->complex = cplx;
    d->points = static_cast<int32_t>(n);
    if (dsp_alloc(d) < 0) return -1;
    double *z = d->data;
    const int wz = dsp::width(d);
    // The loops below add into the output with +=, so it has to start from zero.
    if (n > 0) std::memset(z, 0, static_cast<std::size_t>(n) * wz * sizeof(double));
    const double *x = a->data;
    const double *y = b->data;
    for (int32_t i = 0; i < na; ++i) {
        const double xr = a->complex ? x[2 * i] : x[i];
        const double xi = a->complex ? x[2 * i + 1] : 0.0;
        for (int32_t j = 0; j < nb; ++j) {
            double *o = z + static_cast<std::size_t>(i + j) * wz;
            if (!d->complex) {
                o[0] += xr * y[j];
            } else if (a->complex && b->complex) {
                const double yr = y[2 * j], yi = y[2 * j + 1];
                o[0] += xr * yr - xi * yi;
                o[1] += xi * yr + xr * yi;
            } else if (a->complex) {
                o[0] += xr * y[j];
                o[1] += xi * y[j];
            } else {
                o[0] += xr * y[2 * j];
                o[1] += xr * y[2 * j + 1];
            }
        }
    }
    return 0;
}

}  // namespace

namespace dsp {

// Gives d the shape of an element-wise result: the operands' common length, the mean of their
// deltas, and complex if either operand is. Unequal lengths are refused before d is touched.
int32_t frame2(const dsp_vec *a, const dsp_vec *b, dsp_vec *d) {
    if (!operands_ok(a, b, d)) return -1;
    if (a->points != b->points) return -1;
    const int32_t old_cplx = d->complex;
    d->delta = (a->delta + b->delta) * 0.5;
    d->complex = (a->complex || b->complex) ? 1 : 0;
    d->points = a->points;
    // Separate storage needs no old values kept. When d holds an operand's data, dsp_realloc is
    // told the old length and old complex flag, so that the samples are still there for the
    // caller's loop.
    if (d->data != a->data && d->data != b->data) return dsp_alloc(d) < 0 ? -1 : 0;
    return dsp_realloc(d, a->points, old_cplx) < 0 ? -1 : 0;
}

}  // namespace dsp

extern "C" {

DSP_API int32_t dspb_add(const dsp_vec *a, const dsp_vec *b, dsp_vec *d) { return run_padded(a, b, d, AddOp{}); }
DSP_API int32_t dspb_sub(const dsp_vec *a, const dsp_vec *b, dsp_vec *d) { return run_padded(a, b, d, SubOp{}); }
// From here to dspb_avg_add the members do not pad: operands of unequal length fail with -1 in
// frame2.
DSP_API int32_t dspb_mul(const dsp_vec *a, const dsp_vec *b, dsp_vec *d) { return run_binary(a, b, d, MulOp{}); }
DSP_API int32_t dspb_conj_mul(const dsp_vec *a, const dsp_vec *b, dsp_vec *d) {
    return run_binary(a, b, d, ConjMulOp{});
}
DSP_API int32_t dspb_div(const dsp_vec *a, const dsp_vec *b, dsp_vec *d) { return run_binary(a, b, d, DivOp{}); }
DSP_API int32_t dspb_min(const dsp_vec *a, const dsp_vec *b, dsp_vec *d) { return run_binary(a, b, d, MinOp{}); }
DSP_API int32_t dspb_max(const dsp_vec *a, const dsp_vec *b, dsp_vec *d) { return run_binary(a, b, d, MaxOp{}); }
DSP_API int32_t dspb_avg_add(const dsp_vec *a, const dsp_vec *b, dsp_vec *d, double w) {
    return run_binary(a, b, d, AvgAddOp{w});
}

// Joins two real vectors into one complex vector, re giving the real parts and im the imaginary
// parts. Complex operands and unequal lengths are refused before d changes; d may be either
// operand.
DSP_API int32_t dspb_ritoc(const dsp_vec *re, const dsp_vec *im, dsp_vec *d) {
    if (!operands_ok(re, im, d)) return -1;
    if (re->complex || im->complex || re->points != im->points) return -1;
    const int32_t n = dsp::count_of(re);
    const double delta = (re->delta + im->delta) * 0.5;
    const bool re_in_d = views_owned(re, d), im_in_d = views_owned(im, d);
    if (shape_result(re, im, d, re->points, 1, re->points) < 0) return -1;
    d->delta = delta;
    const double *x = re_in_d ? d->data : re->data;
    const double *y = im_in_d ? d->data : im->data;
    double *z = d->data;
    for (int32_t i = n - 1; i >= 0; --i) {
        // Both values are read before the first store: at i = 0, z[0] can be the very element that
        // y[0] still has to supply. Running from the end protects the lower samples in the same
        // way.
        const double r = x[i], j = y[i];
        z[2 * i] = r;
        z[2 * i + 1] = j;
    }
    return 0;
}

DSP_API int32_t dspb_pmul(const dsp_vec *a, const dsp_vec *b, dsp_vec *d) {
    if (!operands_ok(a, b, d)) return -1;
    // pmul_into clears its destination first, so when d is an operand or shares its storage the
    // product is built in a temporary and then copied.
    if (d != a && d != b && !dsp::shares(d, a) && !dsp::shares(d, b)) return pmul_into(a, b, d);
    dsp::ScopedVec tmp;
    const int32_t rc = pmul_into(a, b, tmp.get());
    return rc < 0 ? rc : dsp_copy(d, tmp.get());
}

// Interleaves the operands sample by sample: {1, 2} and {3, 4} give {1, 3, 2, 4}. If only one is
// complex, the other's samples get imaginary part 0.
DSP_API int32_t dspb_inter(const dsp_vec *a, const dsp_vec *b, dsp_vec *d) {
    if (!operands_ok(a, b, d)) return -1;
    if (a->points != b->points) return -1;
    const int32_t n = dsp::count_of(a);
    const bool ac = a->complex != 0;
    const bool bc = b->complex != 0;
    const int32_t cplx = (ac || bc) ? 1 : 0;
    // Checked before d (which may be an operand) is reshaped.
    if (dsp::need_of(2 * int64_t(n), cplx) < 0) return -1;
    // Half the mean spacing, because twice as many points cover the same extent: deltas of 2 and 2
    // give 1.
    const double delta = (a->delta + b->delta) * 0.25;
    const bool a_in_d = views_owned(a, d), b_in_d = views_owned(b, d);
    if (shape_result(a, b, d, 2 * n, cplx, a->points) < 0) return -1;
    d->delta = delta;
    const double *x = a_in_d ? d->data : a->data;
    const double *y = b_in_d ? d->data : b->data;
    double *z = d->data;
    // Sample i lands at or beyond its old place, so going backwards and reading all four values
    // before storing lets d be a, b or both.
    for (int32_t i = n - 1; i >= 0; --i) {
        const double xr = ac ? x[2 * i] : x[i];
        const double xi = ac ? x[2 * i + 1] : 0.0;
        const double yr = bc ? y[2 * i] : y[i];
        const double yi = bc ? y[2 * i + 1] : 0.0;
        if (cplx) {
            z[4 * i] = xr;
            z[4 * i + 1] = xi;
            z[4 * i + 2] = yr;
            z[4 * i + 3] = yi;
        } else {
            z[2 * i] = xr;
            z[2 * i + 1] = yr;
        }
    }
    return 0;
}

// Sums the products without conjugating either operand: the single pair (1+2i), (3+4i) gives
// -5+10i. The result is one point, complex if either operand is.
DSP_API int32_t dspbs_dot(const dsp_vec *a, const dsp_vec *b, dsp_vec *d) {
    if (!operands_ok(a, b, d)) return -1;
    if (a->points != b->points) return -1;
    const bool ac = a->complex != 0;
    const bool bc = b->complex != 0;
    // The sum is taken before the one-point result is shaped: when the
    // result goes into an operand, shaping sets that operand's points to 1
    // and may move a borrowed operand into a block of one or two doubles.
    const int32_t n = dsp::count_of(a);
    // These pointers need no views_owned correction as in the other members, since they are last
    // used before shape_result can move d's block.
    const double *x = a->data;
    const double *y = b->data;
    double sr = 0.0, si = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const double xr = ac ? x[2 * i] : x[i];
        const double xi = ac ? x[2 * i + 1] : 0.0;
        const double yr = bc ? y[2 * i] : y[i];
        const double yi = bc ? y[2 * i + 1] : 0.0;
        if (ac && bc) {
            sr += xr * yr - xi * yi;
            si += xi * yr + xr * yi;
        } else if (ac) {
            sr += xr * yr;
            si += xi * yr;
        } else if (bc) {
            sr += xr * yr;
            si += xr * yi;
        } else {
            sr += xr * yr;
        }
    }
    if (shape_result(a, b, d, 1, (ac || bc) ? 1 : 0, a->points) < 0) return -1;
    // Empty operands skip the loop and leave a sum of 0 here.
    d->data[0] = sr;
    if (d->complex) d->data[1] = si;
    return 0;
}

}  // extern "C"
