// Scalar statistics: sums and means, order statistics, moments about a shift
// estimate, the histogram, peak refinement and the straight-line regression.
#include <cmath>

#include "dsp/core/scratch.h"
#include "dsp/stats/common.h"

namespace {

using dsp::kHuge;
using dsp::magsq_nan_guarded;
using dsp::stats::block_sums;
using dsp::stats::clamp;
using dsp::stats::put;
using dsp::stats::shift_of;

using dsp::count_of;

// The output is one real point even when the input is complex, as suits sums of squares, variances
// and the other results that combine both parts.
int32_t put_real(dsp_vec *out, double r) { return put(out, 1, 0, &r); }

// A 1-point result of the input's type (re, im used when complex).
int32_t put_like(const dsp_vec *in, dsp_vec *out, double re, double im) {
    const double v[2] = {re, im};
    return put(out, 1, in->complex ? 1 : 0, v);
}

// Sum of the samples (per part), no clamping.
void plain_sum(const dsp_vec *in, double (&s)[2]) {
    const double *x = in->data;
    if (in->complex) {
        block_sums<2>(
            count_of(in),
            [x](int32_t i, double *p) {
                p[0] += x[2 * i];
                p[1] += x[2 * i + 1];
            },
            s);
    } else {
        // Two sums are requested for real input too, so that s has the same shape in both branches
        // and callers can hand both entries to put_like.
        block_sums<2>(
            count_of(in), [x](int32_t i, double *p) { p[0] += x[i]; }, s);
    }
}

// Population variance about the shift estimate (the sum of both parts'
// variances for complex input).
double pop_var_of(const dsp_vec *in) {
    const int32_t n = count_of(in);
    if (n < 1) return 0.0;
    const double *x = in->data;
    const int w = dsp::width(in);
    double var = 0.0;
    for (int part = 0; part < w; ++part) {
        // Variance does not change when a constant is subtracted, so each part is first moved
        // close to zero. Squaring large samples directly would lose the small differences between
        // them.
        const double k = shift_of(x + part, n, w);
        double s[2];
        block_sums<2>(
            n,
            [x, k, w, part](int32_t i, double *p) {
                const double d = clamp(x[static_cast<std::size_t>(i) * w + part] - k);
                p[0] += d;
                p[1] += d * d;
            },
            s);
        // Mean of the squares minus the square of the mean, both taken on the shifted samples.
        // Samples 1001 and 1003 with k = 1000 give sums 4 and 10, hence 10/2 - (4/2)^2 = 1.
        var += s[1] / n - (s[0] / n) * (s[0] / n);
    }
    return var;
}

// Sample variance n/(n - 1) times the population variance (n >= 2).
double samp_var_of(const dsp_vec *in) {
    const int32_t n = count_of(in);
    const double v = pop_var_of(in);
    // The product v * n is formed first and is a double, so the division is not an integer one. A
    // single sample keeps its population variance, which avoids dividing by n - 1 = 0.
    return n >= 2 ? v * n / (n - 1) : v;
}

double magsq_sum_of(const dsp_vec *in) {
    const double *x = in->data;
    double s[1];
    if (in->complex) {
        block_sums<1>(
            count_of(in),
            [x](int32_t i, double *p) {
                p[0] += magsq_nan_guarded({x[2 * i], x[2 * i + 1]});
            },
            s);
    } else {
        block_sums<1>(
            count_of(in),
            [x](int32_t i, double *p) {
                // A real sample goes through the same guard as a complex one, with a zero
                // imaginary part.
                p[0] += magsq_nan_guarded({x[i], 0.0});
            },
            s);
    }
    return s[0];
}

// Index of the extreme sample: real by value (starting from the given bound,
// so a result never passes it), complex by guarded squared magnitude; the
// first occurrence wins.  -1 when no sample beats the start value.
template <class Better>
int32_t extreme_index(const dsp_vec *in, double start, Better better) {
    const int32_t n = count_of(in);
    const double *x = in->data;
    int32_t at = -1;
    double best = start;
    for (int32_t i = 0; i < n; ++i) {
        const double key = in->complex ? magsq_nan_guarded({x[2 * i], x[2 * i + 1]}) : x[i];
        // The comparison must stay strict: it keeps the first of equal keys, so 3, 7, 7 gives
        // index 1 for the maximum. It is also false for a NaN key, so a NaN real sample is never
        // selected.
        if (better(key, best)) {
            best = key;
            at = i;
        }
    }
    return at;
}

int32_t min_index(const dsp_vec *in, double start) {
    return extreme_index(in, start, [](double a, double b) { return a < b; });
}

int32_t max_index(const dsp_vec *in, double start) {
    return extreme_index(in, start, [](double a, double b) { return a > b; });
}

// Writes the sample at index at, or (fill, fill) when at < 0.
int32_t put_sample(const dsp_vec *in, dsp_vec *out, int32_t at, double fill) {
    if (at < 0) return put_like(in, out, fill, fill);
    // Complex samples are ranked by squared magnitude, but what is returned is the sample itself
    // with both its parts, not the key that won.
    const int w = dsp::width(in);
    const double *x = in->data + static_cast<std::size_t>(at) * w;
    return put_like(in, out, x[0], in->complex ? x[1] : 0.0);
}

// The level a peak search looks at: the value, or the squared magnitude.
inline double level_at(const dsp_vec *in, int32_t i) {
    // The squares are formed directly here, without the guard that extreme_index applies when it
    // ranks complex samples.
    return in->complex ? in->data[2 * i] * in->data[2 * i] + in->data[2 * i + 1] * in->data[2 * i + 1] : in->data[i];
}

// Histogram into a fresh record (the caller copies it out, so the input may
// be the output).
int32_t hist_into(const dsp_vec *in, dsp_vec *h, double start, double width, int32_t bins) {
    // The shape has to be set before dsp_alloc, which is given nothing but the record. The bin
    // width is then stored as the spacing of the result.
    h->points = bins;
    h->complex = 0;
    if (dsp_alloc(h) < 0) return -1;
    h->delta = width;
    double *c = h->data;
    for (int32_t b = 0; b < bins; ++b) c[b] = 0.0;
    const int32_t n = count_of(in);
    const double *x = in->data;
    const double top = bins * 1.0000000000000022;  // inclusive upper edge, about ten units of rounding
    for (int32_t i = 0; i < n; ++i) {
        double v;
        if (in->complex) {
            const double re = x[2 * i], im = x[2 * i + 1];
            // Parts outside the accepted range are replaced by kHuge before they are squared, so
            // the magnitude is not computed from values that could overflow.
            v = dsp::in_range(re) && dsp::in_range(im) ? std::sqrt(re * re + im * im) : kHuge;
        } else {
            v = x[i];
        }
        double t;
        // With a zero width only samples exactly equal to start are counted, in bin 0. The others
        // get a position far beyond any int32_t bin count and are dropped, and nothing is divided
        // by zero.
        if (width == 0.0)
            t = v == start ? 0.0 : kHuge;
        else
            t = (v - start) / width;
        // The range is tested on the double, before the cast. Casting truncates towards zero, so a
        // position of -0.5 would otherwise land in bin 0, and NaN or huge positions have no valid
        // integer value. With start 0 and width 0.5, a sample of 1.2 has t = 2.4 and counts in bin
        // 2.
        if (t >= 0.0 && t < bins)
            c[static_cast<int32_t>(t)] += 1.0;
        else if (t >= bins && t < top && bins > 0)
            c[bins - 1] += 1.0;
    }
    return 0;
}

// The five sums of the regression over one pair of deviations.
inline void add_pair(double *p, double dx, double dy) {
    // The order of the entries is a contract with regression, which reads them by position: the
    // two sums, then the square of dx, the cross product and the square of dy.
    p[0] += dx;
    p[1] += dy;
    p[2] += dx * dx;
    p[3] += dx * dy;
    p[4] += dy * dy;
}

// The 20 regression outputs.
void regression(const dsp_vec *in, double (&o)[20]) {
    // Layout: o[0..6] describe the fit of y on x and o[7..13] that of x on y. Then come the means
    // of x and y in o[14] and o[15], their sample variances in o[16] and o[17], the sample
    // covariance in o[18] and the correlation in o[19]. Clearing everything first makes an empty
    // input yield twenty zeros.
    for (double &v : o) v = 0.0;
    const int32_t n = count_of(in);
    if (n < 1) return;
    const double *x = in->data;
    double kx, ky, s[5];
    // Complex input supplies the points directly, x in the real part and y in the imaginary part.
    // Real input supplies only y, and x is the sample index times the spacing.
    if (in->complex) {
        kx = shift_of(x, n, 2);
        ky = shift_of(x + 1, n, 2);
        block_sums<5>(
            n,
            [x, kx, ky](int32_t i, double *p) {
                const double dx = clamp(x[2 * i] - kx);
                const double dy = clamp(x[2 * i + 1] - ky);
                add_pair(p, dx, dy);
            },
            s);
    } else {
        // A spacing of zero is read as 1, since otherwise all x values would coincide and no slope
        // could be found.
        const double step = in->delta == 0.0 ? 1.0 : in->delta;
        // The exact centre of the evenly spaced x values, so no estimate is needed. Five samples
        // with step 1 give kx = 2 and deviations from -2 to 2.
        kx = (n - 1) * step * 0.5;
        ky = shift_of(x, n, 1);
        block_sums<5>(
            n,
            [x, kx, ky, step](int32_t i, double *p) {
                const double dx = i * step - kx;
                const double dy = clamp(x[i] - ky);
                add_pair(p, dx, dy);
            },
            s);
    }
    // These are the means of the deviations. The shifts are added back for the true means, while
    // variances and covariance below stay in shifted terms, where they have the same value.
    const double m1x = s[0] / n, m1y = s[1] / n;
    const double mx = m1x + kx, my = m1y + ky;
    // Set before the early return, so a single sample still yields a usable line: slope 0 and an
    // intercept equal to its value. For two or more samples fit overwrites both intercepts.
    o[1] = o[15] = my;
    o[8] = o[14] = mx;
    if (n < 2) return;
    // Rounding can push the variance of nearly constant data slightly below zero, which would
    // spoil the square roots and the tests against 0 further down.
    const double vx = std::fmax(0.0, s[2] / n - m1x * m1x);
    const double vy = std::fmax(0.0, s[4] / n - m1y * m1y);
    const double c = s[3] / n - m1x * m1y;
    // Mean squares of x and y about zero, rebuilt from mean and variance. The error terms of the
    // intercepts need them.
    const double ex2 = mx * mx + vx, ey2 = my * my + vy;
    double r = 0.0;
    if (vx != 0.0 && vy != 0.0) {
        // sqrt(vx vy); apart where the product leaves the normal range
        // (tiny or huge data) while each variance is still a plain number.
        const double vv = vx * vy;
        const double den = std::isnormal(vv) ? std::sqrt(vv) : std::sqrt(vx) * std::sqrt(vy);
        // Rounding may carry the quotient just past 1 in size. Limiting it keeps 1 - r * r from
        // going negative. If either variance is zero this is skipped and r stays 0.
        r = std::fmin(1.0, std::fmax(-1.0, c / den));
    }
    // Turns the mean squared residual into an estimate with n - 2 degrees of freedom. Two points
    // lie exactly on a line, so f = 0 makes their error terms zero instead of dividing by zero.
    const double f = n > 2 ? static_cast<double>(n) / (n - 2) : 0.0;
    const double unexplained = 1.0 - r * r;
    // One direction of the fit: slope, intercept and their error terms into
    // o[at .. at+6] for the regression of b on a.
    auto fit = [&](int at, double va, double vb, double ma, double mb, double ea2) {
        // The statements build on each other: the intercept uses the slope, and the terms at +4
        // and +5 use the one at +3. Points (0,0), (1,1), (2,3) give va = 2/3 and c = 1, hence
        // slope 1.5, intercept 4/3 - 1.5 = -1/6, residual variance 1/6 and slope variance (1/6) /
        // (3 * 2/3) = 1/12.
        o[at] = va == 0.0 ? kHuge : c / va;
        o[at + 1] = va == 0.0 ? kHuge : mb - o[at] * ma;
        o[at + 2] = f * std::fmax(0.0, unexplained * vb);
        o[at + 3] = va == 0.0 ? f * kHuge : f * std::fmax(0.0, unexplained * vb) / (n * va);
        // Variance of the intercept, then its covariance with the slope, then the correlation
        // between the two.
        o[at + 4] = o[at + 3] * ea2;
        o[at + 5] = -o[at + 3] * ma;
        o[at + 6] = ea2 == 0.0 ? 0.0 : std::fmin(1.0, std::fmax(-1.0, -ma / std::sqrt(ea2)));
    };
    fit(0, vx, vy, mx, my, ex2);
    // The same formulas with the roles of x and y exchanged. The covariance c and the correlation
    // are symmetric, so the lambda shares them between both calls.
    fit(7, vy, vx, my, mx, ey2);
    // Rescales population values to sample values. The return for n < 2 above guarantees a nonzero
    // divisor.
    const double bessel = static_cast<double>(n) / (n - 1);
    o[16] = vx * bessel;
    o[17] = vy * bessel;
    o[18] = c * bessel;
    o[19] = r;
}

// Geometric mean from the sum of logarithms, so that long vectors neither
// underflow nor overflow an intermediate product.
int32_t gmean_of(const dsp_vec *in, dsp_vec *out) {
    const int32_t n = count_of(in);
    const double *x = in->data;
    if (!in->complex) {
        bool zero = n < 1;
        int negatives = 0;
        for (int32_t i = 0; i < n && !zero; ++i) {
            zero = x[i] == 0.0 || std::isnan(x[i]);
            // Only the parity of the negative samples is kept. An odd number gives the result 0,
            // while an even number gives the mean of the magnitudes: -2 and -8 yield 4.
            negatives ^= std::signbit(x[i]) ? 1 : 0;
        }
        if (zero || negatives) return put_real(out, 0.0);
        double s[1];
        block_sums<1>(
            n, [x](int32_t i, double *p) { p[0] += std::log(std::fabs(x[i])); }, s);
        return put_real(out, std::exp(s[0] / n));
    }
    if (n < 1) return put_like(in, out, 0.0, 0.0);
    // Magnitude from the log-magnitudes; angle from the running product of
    // unit phasors, renormalised as it goes.
    double ur = 1.0, ui = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const double m = std::hypot(x[2 * i], x[2 * i + 1]);
        // Written as a negated comparison so that a NaN magnitude is caught along with zero,
        // before the division by m.
        if (!(m > 0.0)) return put_like(in, out, 0.0, 0.0);
        // Here pi is the imaginary part of the current unit phasor, not the circle constant.
        const double pr = x[2 * i] / m, pi = x[2 * i + 1] / m;
        const double nr = ur * pr - ui * pi, ni = ur * pi + ui * pr;
        const double g = std::hypot(nr, ni);
        ur = nr / g;
        ui = ni / g;
    }
    double s[1];
    block_sums<1>(
        n, [x](int32_t i, double *p) { p[0] += std::log(std::hypot(x[2 * i], x[2 * i + 1])); }, s);
    const double mag = std::exp(s[0] / n);
    // Dividing the angle of the product by n selects the principal root; whole turns are not
    // counted. Two samples equal to i have the product -1 with angle pi, and half of that leads
    // back to i.
    const double ang = std::atan2(ui, ur) / n;
    return put_like(in, out, mag * std::cos(ang), mag * std::sin(ang));
}

int32_t hmean_of(const dsp_vec *in, dsp_vec *out) {
    const int32_t n = count_of(in);
    const double *x = in->data;
    if (!in->complex) {
        for (int32_t i = 0; i < n; ++i)
            if (x[i] == 0.0) return put_real(out, 0.0);
        double s[1];
        block_sums<1>(
            n, [x](int32_t i, double *p) { p[0] += 1.0 / x[i]; }, s);
        // Without zero samples the sum of reciprocals vanishes either because there are no
        // samples, which gives 0, or because the terms cancel, as for 1 and -1, which gives kHuge.
        if (s[0] == 0.0) return put_real(out, n < 1 ? 0.0 : kHuge);
        return put_real(out, n / s[0]);
    }
    double s[2];
    block_sums<2>(
        n,
        [x](int32_t i, double *p) {
            const double re = clamp(x[2 * i]), im = clamp(x[2 * i + 1]);
            // The reciprocal of a complex number is its conjugate over its squared magnitude,
            // which is why the imaginary sum is subtracted from.
            const double q = re * re + im * im;
            const double w = q > 0.0 ? 1.0 / q : kHuge;
            p[0] += re * w;
            p[1] -= im * w;
        },
        s);
    // The sum of reciprocals is inverted in the same way and scaled by n. Two samples equal to i
    // sum to -2i, so q = 4, w = 0.25 and the result is i again.
    const double q = s[0] * s[0] + s[1] * s[1];
    const double w = q == 0.0 ? kHuge : 1.0 / q;
    return put_like(in, out, n * w * s[0], -n * w * s[1]);
}

int32_t skew_of(const dsp_vec *in, dsp_vec *out) {
    const int32_t n = count_of(in);
    if (n < 1) return put_real(out, 0.0);
    const double *x = in->data;
    const double k = shift_of(x, n, 1);
    double s[3];
    block_sums<3>(
        n,
        [x, k](int32_t i, double *p) {
            const double d = clamp(x[i] - k);
            p[0] += d;
            p[1] += d * d;
            p[2] += d * d * d;
        },
        s);
    const double m1 = s[0] / n, m2 = s[1] / n, m3 = s[2] / n;
    // A variance below 0 is rounding of a (nearly) constant vector: taken as
    // 0 rather than giving the square root a negative argument.
    const double v = std::fmax(0.0, m2 - m1 * m1);
    // Converts the moments about the shift into the third central moment. Deviations 0, 0, 3 give
    // m1 = 1, m2 = 3, m3 = 9, hence v = 2, mu3 = 9 - 9 + 2 = 2 and a skewness of about 0.707.
    const double mu3 = m3 - 3.0 * m1 * m2 + 2.0 * m1 * m1 * m1;
    const double den = v * std::sqrt(v);
    // The denominator is zero for constant data, which counts as symmetric, but it can also
    // underflow for tiny variances. A third moment that is still nonzero then yields kHuge.
    if (den == 0.0) return put_real(out, mu3 != 0.0 ? kHuge : 0.0);
    return put_real(out, mu3 / den);
}

int32_t excess_of(const dsp_vec *in, dsp_vec *out) {
    const int32_t n = count_of(in);
    if (n < 1) return put_real(out, -3.0);
    const double *x = in->data;
    double s[1];
    // Two passes: this one finds the mean, the second takes deviations from it, so the second and
    // fourth moments need no conversion afterwards.
    block_sums<1>(
        n, [x](int32_t i, double *p) { p[0] += clamp(x[i]); }, s);
    const double m = s[0] / n;
    double q[2];
    block_sums<2>(
        n,
        [x, m](int32_t i, double *p) {
            const double d = clamp(x[i] - m);
            const double d2 = d * d;
            p[0] += d2;
            p[1] += d2 * d2;
        },
        q);
    const double m2 = q[0] / n, m4 = q[1] / n;
    // The square is tested rather than m2 itself, because it is the divisor and can underflow to
    // zero while m2 is still positive. Samples -1 and 1 have m2 = m4 = 1 and give 1 - 3 = -2.
    if (m2 * m2 == 0.0) return put_real(out, m4 == 0.0 ? -3.0 : kHuge);
    return put_real(out, m4 / (m2 * m2) - 3.0);
}

int32_t median_of(const dsp_vec *in, dsp_vec *out) {
    const int32_t n = count_of(in);
    if (n < 1) return put_like(in, out, 0.0, 0.0);
    double re, im;
    {
        // Released before the result is shaped.
        dsp::ScopedVec tmp;
        // Sorting works on a copy, so the input keeps its order, and a failure returns before the
        // output is touched.
        if (dsp_copy(tmp.get(), in) < 0 || dspi_sort(tmp.get()) < 0) return -1;
        const int w = dsp::width(in);
        // For odd n this is the middle sample, index 2 of 5. For even n it is the upper of the two
        // middle ones, index 2 of 4, and its left neighbour is averaged in below, part by part for
        // complex data.
        const double *hi = tmp->data + static_cast<std::size_t>(n / 2) * w;
        re = hi[0];
        im = in->complex ? hi[1] : 0.0;
        if (n % 2 == 0) {
            const double *lo = hi - w;
            re = (lo[0] + re) * 0.5;
            if (in->complex) im = (lo[1] + im) * 0.5;
        }
    }
    return put_like(in, out, re, im);
}

// Peak level and fractional position by the method in flags & 0x700.
int32_t peak_of(const dsp_vec *in, dsp_vec *out, int32_t flags, int32_t index) {
    const int32_t method = flags & 0x700;
    if (method != 0x000 && method != 0x100 && method != 0x200 && method != 0x300) return -1;
    const int32_t n = count_of(in);
    double res[2] = {0.0, 0.0};
    if (n < 1) return put(out, 2, 0, res);
    int32_t k;
    // A position given by the caller takes precedence over the minimum flag and is limited to the
    // valid range. The searches start from infinity, so any finite key can win, unlike the kHuge
    // bounds of dsps_min and dsps_max.
    if (flags & 0x1000)
        k = index < 0 ? 0 : index > n - 1 ? n - 1 : index;
    else if (flags & 0x2000)
        k = min_index(in, HUGE_VAL);
    else
        k = max_index(in, -HUGE_VAL);
    if (k < 0) k = 0;  // every key NaN: the first sample
    res[0] = level_at(in, k);
    res[1] = k;
    int32_t rc = 0;
    // Fits a parabola through the sample and its two neighbours, so a sample at either end is
    // reported as it is. Levels 1, 3, 2 give p = 0.5 and q = -1.5, hence a peak of about 3.042 at
    // k + 1/6.
    if (method == 0x100 && k > 0 && k < n - 1) {
        const double a = level_at(in, k - 1), b = res[0], c = level_at(in, k + 1);
        const double p = (c - a) * 0.5, q = (c - 2.0 * b + a) * 0.5;
        // A flat top (q = 0) has no vertex: the sample itself stands.
        if (q != 0.0) {
            res[0] = b - p * p / (4.0 * q);
            res[1] = k - p / (2.0 * q);
        }
    } else if ((method == 0x200 || method == 0x300) && n >= 2) {
        // Picks the left member of the pair formed by the peak and its larger neighbour; on a tie
        // the right neighbour is used. The last sample can only pair to the left and the first
        // only to the right, so with n >= 2 both k0 and k0 + 1 are valid.
        const int32_t k0 = (k == n - 1 || (k >= 1 && level_at(in, k - 1) > level_at(in, k + 1))) ? k - 1 : k;
        const double y0 = level_at(in, k0), y1 = level_at(in, k0 + 1);
        if (!(y0 > 0.0 && y1 > 0.0)) {
            rc = -1;  // the logarithm needs positive levels: the sample itself
        } else {
            double r = std::log(y1 / y0) * 0.792233201343665;
            // The correction factor equals 1 at r = -0.5 and r = 0.5, so positions exactly on one
            // of the two samples are left unchanged.
            if (method == 0x300) r = r * (1.0 - (r * r - 0.25) * 0.02036);
            double u = r + 0.5;
            // The position may lie at most half a sample outside the pair. Beyond that it is held
            // at the limit and the return code becomes -1, but level and position are still
            // written.
            if (u < -0.5 || u > 1.5) {
                u = u < -0.5 ? -0.5 : 1.5;
                rc = -1;
            }
            res[0] = std::exp(u * u * 0.315563649157834) * y0;
            res[1] = k0 + u;
        }
    }
    // The result is stored even when rc is -1, so a caller can receive that code together with a
    // filled output.
    if (put(out, 2, 0, res) < 0) return -1;
    return rc;
}

}  // namespace

extern "C" {

// The entry points share one pattern: io_ok must pass before either record is used, and the result
// is worked out in locals or a temporary before the output is written.
DSP_API int32_t dsps_sum(const dsp_vec *in, dsp_vec *out) {
    if (!dsp::stats::io_ok(in, out)) return -1;
    double s[2];
    plain_sum(in, s);
    return put_like(in, out, s[0], s[1]);
}

DSP_API int32_t dsps_mean(const dsp_vec *in, dsp_vec *out) {
    if (!dsp::stats::io_ok(in, out)) return -1;
    const int32_t n = count_of(in);
    double s[2];
    plain_sum(in, s);
    const double inv = n < 1 ? 0.0 : 1.0 / n;
    return put_like(in, out, s[0] * inv, s[1] * inv);
}

DSP_API int32_t dsps_median(const dsp_vec *in, dsp_vec *out) {
    if (!dsp::stats::io_ok(in, out)) return -1;
    return median_of(in, out);
}

DSP_API int32_t dsps_min(const dsp_vec *in, dsp_vec *out) {
    if (!dsp::stats::io_ok(in, out)) return -1;
    if (count_of(in) < 1) return put_like(in, out, 0.0, 0.0);
    // If no sample lies below kHuge, for instance when all real samples are NaN, min_index returns
    // -1 and kHuge itself is the result.
    return put_sample(in, out, min_index(in, kHuge), kHuge);
}

DSP_API int32_t dsps_max(const dsp_vec *in, dsp_vec *out) {
    if (!dsp::stats::io_ok(in, out)) return -1;
    if (count_of(in) < 1) return put_like(in, out, 0.0, 0.0);
    // Complex keys are never below 0; a real run starts from -1e+100.
    const int32_t at = max_index(in, in->complex ? -1.0 : -kHuge);
    return put_sample(in, out, at, -kHuge);
}

DSP_API int32_t dsps_gmean(const dsp_vec *in, dsp_vec *out) {
    if (!dsp::stats::io_ok(in, out)) return -1;
    return gmean_of(in, out);
}

DSP_API int32_t dsps_hmean(const dsp_vec *in, dsp_vec *out) {
    if (!dsp::stats::io_ok(in, out)) return -1;
    return hmean_of(in, out);
}

DSP_API int32_t dsps_magsq_sum(const dsp_vec *in, dsp_vec *out) {
    if (!dsp::stats::io_ok(in, out)) return -1;
    return put_real(out, magsq_sum_of(in));
}

DSP_API int32_t dsps_rms(const dsp_vec *in, dsp_vec *out) {
    if (!dsp::stats::io_ok(in, out)) return -1;
    const int32_t n = count_of(in);
    // The divisor is the number of samples, not of parts, so a single complex sample 3 + 4i has an
    // RMS of 5.
    return put_real(out, n < 1 ? 0.0 : std::sqrt(magsq_sum_of(in) / n));
}

DSP_API int32_t dsps_pop_var(const dsp_vec *in, dsp_vec *out) {
    if (!dsp::stats::io_ok(in, out)) return -1;
    return put_real(out, pop_var_of(in));
}

DSP_API int32_t dsps_samp_var(const dsp_vec *in, dsp_vec *out) {
    if (!dsp::stats::io_ok(in, out)) return -1;
    return put_real(out, samp_var_of(in));
}

DSP_API int32_t dsps_pop_stddev(const dsp_vec *in, dsp_vec *out) {
    if (!dsp::stats::io_ok(in, out)) return -1;
    return put_real(out, std::sqrt(pop_var_of(in)));
}

DSP_API int32_t dsps_samp_stddev(const dsp_vec *in, dsp_vec *out) {
    if (!dsp::stats::io_ok(in, out)) return -1;
    return put_real(out, std::sqrt(samp_var_of(in)));
}

DSP_API int32_t dsps_skew(const dsp_vec *in, dsp_vec *out) {
    if (!dsp::stats::io_ok(in, out)) return -1;
    // Complex input is refused before the output is touched, since skew_of reads the data as
    // consecutive real samples.
    if (in->complex) return -1;
    return skew_of(in, out);
}

DSP_API int32_t dsps_excess(const dsp_vec *in, dsp_vec *out) {
    if (!dsp::stats::io_ok(in, out)) return -1;
    if (in->complex) return -1;
    return excess_of(in, out);
}

DSP_API int32_t dsps_hist(const dsp_vec *in, dsp_vec *out, double start, double width, int32_t bins) {
    if (!dsp::stats::io_ok(in, out)) return -1;
    if (bins < 0) return -1;
    dsp::ScopedVec h;
    const int32_t rc = hist_into(in, h.get(), start, width, bins);
    return rc == 0 ? dsp_copy(out, h.get()) : rc;
}

DSP_API int32_t dsps_peak(const dsp_vec *in, dsp_vec *out, int32_t flags, int32_t index) {
    if (!dsp::stats::io_ok(in, out)) return -1;
    return peak_of(in, out, flags, index);
}

DSP_API int32_t dsps_lin_regres(const dsp_vec *in, dsp_vec *out) {
    if (!dsp::stats::io_ok(in, out)) return -1;
    double o[20];
    regression(in, o);
    // Only the first two entries are passed on: slope and intercept of y on x. dsps_lin_regres2
    // delivers all twenty from the same computation.
    return put(out, 2, 0, o);
}

DSP_API int32_t dsps_lin_regres2(const dsp_vec *in, dsp_vec *out) {
    if (!dsp::stats::io_ok(in, out)) return -1;
    double o[20];
    regression(in, o);
    return put(out, 20, 0, o);
}

}  // extern "C"
