#include "engine/extras/svd.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace corvane {

double safeHypot(double a, double b) {
    const double absA = std::fabs(a);
    const double absB = std::fabs(b);
    if (absA > absB) {
        const double r = absB / absA;
        return absA * std::sqrt(1.0 + r * r);
    }
    if (absB == 0.0) return 0.0;
    const double r = absA / absB;
    return absB * std::sqrt(1.0 + r * r);
}

namespace {

// Row-major view of a matrix with a fixed row length.
class Matrix {
  public:
    Matrix(double *data, int32_t cols) : data_(data), cols_(static_cast<std::size_t>(cols)) {}
    double &operator()(int32_t row, int32_t col) const {
        return data_[static_cast<std::size_t>(row) * cols_ + static_cast<std::size_t>(col)];
    }

  private:
    double *data_;
    std::size_t cols_;
};

// Applies the plane rotation (c, s) to columns i and j of the first n rows:
// col_i <- col_i c + col_j s, col_j <- col_j c - col_i s.
void rotateColumns(const Matrix &m, int32_t n, int32_t i, int32_t j, double c, double s) {
    for (int32_t r = 0; r < n; ++r) {
        const double y = m(r, i);
        const double z = m(r, j);
        m(r, i) = y * c + z * s;
        m(r, j) = z * c - y * s;
    }
}

// |a| with the sign of b, a zero b counting as positive (also -0.0).
double withSignOf(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }

// count values stride doubles apart (a row or a column piece of a matrix).
struct Strided {
    double *p;
    std::size_t stride;
    int32_t count;
    double &operator[](int32_t k) const { return p[static_cast<std::size_t>(k) * stride]; }
};

double dot(const Strided &x, const Strided &y) {
    double s = 0.0;
    for (int32_t k = 0; k < x.count; ++k) s += x[k] * y[k];
    return s;
}

// A Householder reflector built in place over v: the values are divided by
// their 1-norm scale (so the squares neither overflow nor underflow) and the
// first becomes f - g, g = -sign(f) |v|; h = f g - |v|^2.  All zero (and v
// unchanged) when the values are all 0.
struct Reflector {
    double g = 0.0, h = 0.0, scale = 0.0;
};

Reflector makeReflector(const Strided &v) {
    Reflector r;
    for (int32_t k = 0; k < v.count; ++k) r.scale += std::fabs(v[k]);
    if (r.scale == 0.0) return r;
    double s = 0.0;
    for (int32_t k = 0; k < v.count; ++k) {
        v[k] /= r.scale;
        s += v[k] * v[k];
    }
    const double f = v[0];
    r.g = -withSignOf(std::sqrt(s), f);
    r.h = f * r.g - s;
    v[0] = f - r.g;
    return r;
}

void scaleBy(const Strided &v, double factor) {
    for (int32_t k = 0; k < v.count; ++k) v[k] *= factor;
}

// Householder reduction of a to bidiagonal form: the diagonal goes to w, the
// superdiagonal to e (e[0] = 0).  Returns the norm estimate used by the
// negligibility tests of the QR phase.  The reflectors stay in a.
double bidiagonalise(const Matrix &a, int32_t m, int32_t n, double *w, double *e) {
    const std::size_t stride = static_cast<std::size_t>(n);
    double anorm = 0.0;
    Reflector right;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t l = i + 1;
        e[i] = right.scale * right.g;
        // Left reflector: zeroes column i below the diagonal.
        Reflector left;
        if (i < m) {
            const Strided col{&a(i, i), stride, m - i};
            left = makeReflector(col);
            if (left.scale != 0.0) {
                for (int32_t j = l; j < n; ++j) {
                    const Strided other{&a(i, j), stride, m - i};
                    const double f = dot(col, other) / left.h;
                    for (int32_t k = 0; k < col.count; ++k) other[k] += f * col[k];
                }
                scaleBy(col, left.scale);
            }
        }
        w[i] = left.scale * left.g;
        // Right reflector: zeroes row i right of the superdiagonal.
        right = Reflector();
        if (i < m && i != n - 1) {
            const Strided row{&a(i, l), 1, n - l};
            right = makeReflector(row);
            if (right.scale != 0.0) {
                for (int32_t k = l; k < n; ++k) e[k] = a(i, k) / right.h;
                const Strided factors{&e[l], 1, n - l};
                for (int32_t j = l; j < m; ++j) {
                    const Strided other{&a(j, l), 1, n - l};
                    const double f = dot(other, row);
                    for (int32_t k = 0; k < row.count; ++k) other[k] += f * factors[k];
                }
                scaleBy(row, right.scale);
            }
        }
        anorm = std::max(anorm, std::fabs(w[i]) + std::fabs(e[i]));
    }
    return anorm;
}

// Builds V from the right-hand reflectors stored in the rows of a.
void accumulateRight(const Matrix &a, const Matrix &v, int32_t n, const double *e) {
    double g = 0.0;
    int32_t l = n;
    for (int32_t i = n - 1; i >= 0; --i) {
        if (i < n - 1) {
            if (g != 0.0) {
                // Double division avoids a possible underflow of a(i, j) / (a(i, l) g).
                for (int32_t j = l; j < n; ++j) v(j, i) = (a(i, j) / a(i, l)) / g;
                for (int32_t j = l; j < n; ++j) {
                    double s = 0.0;
                    for (int32_t k = l; k < n; ++k) s += a(i, k) * v(k, j);
                    for (int32_t k = l; k < n; ++k) v(k, j) += s * v(k, i);
                }
            }
            for (int32_t j = l; j < n; ++j) v(i, j) = v(j, i) = 0.0;
        }
        v(i, i) = 1.0;
        g = e[i];
        l = i;
    }
}

// Replaces a by U from the left-hand reflectors stored in its columns.
void accumulateLeft(const Matrix &a, int32_t m, int32_t n, const double *w) {
    for (int32_t i = std::min(m, n) - 1; i >= 0; --i) {
        const int32_t l = i + 1;
        double g = w[i];
        for (int32_t j = l; j < n; ++j) a(i, j) = 0.0;
        if (g != 0.0) {
            g = 1.0 / g;
            for (int32_t j = l; j < n; ++j) {
                double s = 0.0;
                for (int32_t k = l; k < m; ++k) s += a(k, i) * a(k, j);
                const double f = (s / a(i, i)) * g;
                for (int32_t k = i; k < m; ++k) a(k, j) += f * a(k, i);
            }
            for (int32_t j = i; j < m; ++j) a(j, i) *= g;
        } else {
            for (int32_t j = i; j < m; ++j) a(j, i) = 0.0;
        }
        a(i, i) += 1.0;
    }
}

bool negligible(double x, double anorm) { return std::fabs(x) + anorm == anorm; }

// Zeroes the superdiagonal element e[l] when the diagonal element w[l - 1]
// is negligible, by rotations from the left (applied to U).
void cancelSuperdiagonal(const Matrix &a, int32_t m, double *w, double *e, int32_t l, int32_t k, double anorm) {
    const int32_t nm = l - 1;
    double c = 0.0, s = 1.0;
    for (int32_t i = l; i <= k; ++i) {
        const double f = s * e[i];
        e[i] = c * e[i];
        if (negligible(f, anorm)) break;
        const double g = w[i];
        double h = safeHypot(f, g);
        w[i] = h;
        h = 1.0 / h;
        c = g * h;
        s = -f * h;
        rotateColumns(a, m, nm, i, c, s);
    }
}

// One implicit-shift QR sweep over the block l..k of the bidiagonal, the
// shift taken from the trailing 2 x 2 minor.
void qrSweep(const Matrix &a, const Matrix &v, int32_t m, int32_t n, double *w, double *e, int32_t l, int32_t k) {
    double x = w[l];
    const int32_t nm = k - 1;
    double y = w[nm];
    double g = e[nm];
    double h = e[k];
    double z = w[k];
    double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
    g = safeHypot(f, 1.0);
    f = ((x - z) * (x + z) + h * ((y / (f + withSignOf(g, f))) - h)) / x;
    double c = 1.0, s = 1.0;
    for (int32_t j = l; j <= nm; ++j) {
        const int32_t i = j + 1;
        g = e[i];
        y = w[i];
        h = s * g;
        g = c * g;
        z = safeHypot(f, h);
        e[j] = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = g * c - x * s;
        h = y * s;
        y *= c;
        rotateColumns(v, n, j, i, c, s);
        z = safeHypot(f, h);
        w[j] = z;
        if (z != 0.0) {
            z = 1.0 / z;
            c = f * z;
            s = h * z;
        }
        f = c * g + s * y;
        x = c * y - s * g;
        rotateColumns(a, m, j, i, c, s);
    }
    e[l] = 0.0;
    e[k] = f;
    w[k] = x;
}

}  // namespace

void svdDecompose(double *data, int32_t rows, int32_t cols, double *w, double *vData, double *e) {
    if (rows <= 0 || cols <= 0) return;
    const Matrix a(data, cols);
    const Matrix v(vData, cols);
    const int32_t m = rows, n = cols;
    const double anorm = bidiagonalise(a, m, n, w, e);
    accumulateRight(a, v, n, e);
    accumulateLeft(a, m, n, w);

    for (int32_t k = n - 1; k >= 0; --k) {
        for (int32_t its = 0; its < kSvdMaxIterations; ++its) {
            // Find the top l of the unreduced block ending at k.  e[0] is 0 by
            // construction, so l = 0 always ends the search (also when NaN
            // defeats the negligibility tests).
            int32_t l = k;
            bool cancel = false;
            for (; l > 0; --l) {
                if (negligible(e[l], anorm)) break;
                if (negligible(w[l - 1], anorm)) {
                    cancel = true;
                    break;
                }
            }
            if (cancel) cancelSuperdiagonal(a, m, w, e, l, k, anorm);
            if (l == k) break;
            qrSweep(a, v, m, n, w, e, l, k);
        }
        // Singular values are made non-negative (also one that did not
        // converge), flipping the matching column of V.
        if (w[k] < 0.0) {
            w[k] = -w[k];
            for (int32_t j = 0; j < n; ++j) v(j, k) = -v(j, k);
        }
    }
}

}  // namespace corvane
