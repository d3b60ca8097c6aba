// Singular value decomposition of a dense matrix by the Golub–Reinsch method:
// Householder reduction to bidiagonal form, then implicit-shift QR on the
// bidiagonal.  Used by the least-squares polynomial fit.
#ifndef CORVANE_EXTRAS_SVD_H
#define CORVANE_EXTRAS_SVD_H

#include <cstdint>

namespace corvane {

// Most QR sweeps spent on one singular value; a value that has not split off
// by then is taken as it stands.
constexpr int kSvdMaxIterations = 30;

// sqrt(a^2 + b^2) as |big| * sqrt(1 + (small / big)^2): no overflow or
// underflow of the squares; 0 when both are 0.
double safeHypot(double a, double b);

// Decomposes the rows x cols matrix a (row-major, rows >= cols) as
// a = U * diag(w) * V^T.  On return a holds U (rows x cols, orthonormal
// columns), w the cols singular values (>= 0, unordered) and v the cols x cols
// orthogonal V (row-major).  scratch takes cols doubles.  Allocates nothing.
// Non-finite input gives non-finite output but always terminates.
void svdDecompose(double *a, int32_t rows, int32_t cols, double *w, double *v, double *scratch);

}  // namespace corvane

#endif
