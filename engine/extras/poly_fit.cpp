#include "engine/extras/poly_fit.h"

#include <cmath>
#include <initializer_list>
#include <limits>
#include <new>

#include "engine/extras/svd.h"

namespace corvane {

namespace {

// Singular values below this fraction of the largest are treated as 0.
constexpr double kSingularCutoff = 1e-5;

// rows x cols doubles as a vector length; std::bad_alloc when the product
// does not fit the address space (a 32-bit size_t overflows early).
std::size_t checkedLength(int64_t rows, int64_t cols) {
    const uint64_t limit = std::numeric_limits<std::size_t>::max() / sizeof(double);
    const uint64_t r = static_cast<uint64_t>(rows), c = static_cast<uint64_t>(cols);
    if (c != 0 && r > limit / c) throw std::bad_alloc();
    return static_cast<std::size_t>(r * c);
}

}  // namespace

PolyFit::PolyFit(int32_t maxOrder, int32_t maxPoints)
    : maxOrder_(maxOrder < 0 ? 0 : maxOrder), maxPoints_(maxPoints < 0 ? 0 : maxPoints) {
    // Every size is checked before anything is allocated.  The arrays are
    // built zero-filled (value-initialised).
    const int64_t coeffs = static_cast<int64_t>(maxOrder_) + 1;
    const std::size_t n = checkedLength(coeffs, 1);
    const std::size_t points = checkedLength(maxPoints_, 1);
    const std::size_t design = checkedLength(maxPoints_, coeffs);
    const std::size_t square = checkedLength(coeffs, coeffs);
    for (std::vector<double> *coeffArray : {&solution_, &w_, &raw_, &svdScratch_, &basis_, &backSub_})
        *coeffArray = std::vector<double>(n);
    for (std::vector<double> *pointArray : {&x_, &y_, &sigma_, &rhs_}) *pointArray = std::vector<double>(points);
    u_ = std::vector<double>(design);
    v_ = std::vector<double>(square);
}

bool PolyFit::fit(int32_t count, const double *x, const double *y, int32_t order) {
    if (order < 0 || order > maxOrder_ || count > maxPoints_) return false;
    const int32_t cols = order + 1;
    if (count < cols) return false;
    for (int32_t i = 0; i < count; ++i) {
        x_[i] = x[i];
        y_[i] = y[i];
        sigma_[i] = 1.0;
    }
    scaleAbscissae(count);
    buildDesign(count, cols);
    svdDecompose(u_.data(), count, cols, w_.data(), v_.data(), svdScratch_.data());
    solve(count, cols);
    double power = 1.0;
    for (int32_t j = 0; j < cols; ++j) {
        solution_[j] = raw_[j] * power;
        power *= scale_;
    }
    return true;
}

// Maps the abscissae onto [-1, 1]: x <- (x - centre) * scale.
void PolyFit::scaleAbscissae(int32_t count) {
    // The extremes start from the first point, so data of any magnitude is
    // covered.
    double lo = x_[0], hi = x_[0];
    for (int32_t i = 1; i < count; ++i) {
        if (x_[i] < lo) lo = x_[i];
        if (x_[i] > hi) hi = x_[i];
    }
    centre_ = (hi + lo) / 2.0;
    if (!std::isfinite(centre_)) centre_ = hi / 2.0 + lo / 2.0;  // hi + lo overflowed
    // With all x equal (or a range that is not finite) the scale stays 1:
    // the design then has rank 1 and the fit its minimum-norm solution, the
    // mean of y, instead of non-finite coefficients.
    const double range = hi - lo;
    scale_ = 1.0;
    if (range > 0.0 && std::isfinite(range) && std::isfinite(2.0 / range)) scale_ = 2.0 / range;
    for (int32_t i = 0; i < count; ++i) x_[i] = (x_[i] - centre_) * scale_;
}

// Design matrix U[i][j] = x_i^j / sigma_i (powers by repeated
// multiplication), right-hand side y_i / sigma_i.
void PolyFit::buildDesign(int32_t count, int32_t cols) {
    const std::size_t stride = static_cast<std::size_t>(cols);
    for (int32_t i = 0; i < count; ++i) {
        basis_[0] = 1.0;
        for (int32_t j = 1; j < cols; ++j) basis_[j] = basis_[j - 1] * x_[i];
        const double inv = 1.0 / sigma_[i];
        double *row = &u_[static_cast<std::size_t>(i) * stride];
        for (int32_t j = 0; j < cols; ++j) row[j] = basis_[j] * inv;
        rhs_[i] = y_[i] * inv;
    }
}

// Back-substitution through the decomposition, small singular values
// discarded: raw = V * diag(1/w) * U'^T * b; then the residual sum of squares.
void PolyFit::solve(int32_t count, int32_t cols) {
    const std::size_t stride = static_cast<std::size_t>(cols);
    double wmax = 0.0;
    for (int32_t j = 0; j < cols; ++j)
        if (w_[j] > wmax) wmax = w_[j];
    const double cutoff = kSingularCutoff * wmax;
    for (int32_t j = 0; j < cols; ++j)
        if (w_[j] < cutoff) w_[j] = 0.0;

    for (int32_t j = 0; j < cols; ++j) {
        double t = 0.0;
        if (w_[j] != 0.0) {
            for (int32_t i = 0; i < count; ++i) t += u_[static_cast<std::size_t>(i) * stride + j] * rhs_[i];
            t /= w_[j];
        }
        backSub_[j] = t;
    }
    for (int32_t j = 0; j < cols; ++j) {
        double s = 0.0;
        for (int32_t k = 0; k < cols; ++k) s += v_[static_cast<std::size_t>(j) * stride + k] * backSub_[k];
        raw_[j] = s;
    }

    residual_ = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        double p = 0.0;
        for (int32_t j = cols - 1; j >= 0; --j) p = p * x_[i] + raw_[j];
        const double r = (y_[i] - p) / sigma_[i];
        residual_ += r * r;
    }
}

}  // namespace corvane
