// Work space of one least-squares polynomial fit: every array a fit of up to
// maxPoints points and order maxOrder needs, allocated once at construction
// so that repeated fits of that size or smaller allocate nothing.
#ifndef CORVANE_EXTRAS_POLY_FIT_H
#define CORVANE_EXTRAS_POLY_FIT_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/vector/named_object.h"

namespace corvane {

class PolyFit {
  public:
    // Throws std::bad_alloc when the arrays cannot be allocated (also when
    // their sizes do not fit the address space).  maxOrder and maxPoints are
    // taken as at least 0.
    PolyFit(int32_t maxOrder, int32_t maxPoints);

    // Fits count points (x[i], y[i]) with a polynomial of the given order.
    // The x values are mapped onto [-1, 1] around their centre for
    // conditioning; the system is solved by singular value decomposition with
    // singular values below 1e-5 of the largest discarded, which gives the
    // minimum-norm solution of a rank-deficient problem.  The result is the
    // polynomial in (x - centre()): solution()[j] multiplies (x - centre())^j.
    // Fails (returns false, results untouched) when count < order + 1 or the
    // work space is too small.
    bool fit(int32_t count, const double *x, const double *y, int32_t order);

    int32_t maxOrder() const { return maxOrder_; }
    int32_t maxPoints() const { return maxPoints_; }
    const double *solution() const { return solution_.data(); }
    double centre() const { return centre_; }
    // Sum of squared residuals of the last successful fit.
    double residual() const { return residual_; }

  private:
    void scaleAbscissae(int32_t count);
    void buildDesign(int32_t count, int32_t cols);
    void solve(int32_t count, int32_t cols);

    int32_t maxOrder_;
    int32_t maxPoints_;
    std::vector<double> solution_;
    std::vector<double> x_, y_, sigma_;
    std::vector<double> u_, v_;
    std::vector<double> w_, raw_;
    std::vector<double> svdScratch_, basis_, rhs_, backSub_;
    double centre_ = 0.0;
    double scale_ = 1.0;
    double residual_ = 0.0;

  public:
    NamedObject identity{"PolyFit"};
};

}  // namespace corvane

#endif
