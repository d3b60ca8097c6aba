// The engine's polynomial curve fit: one fit state, kept between the export
// calls, holding its work space and the last result as a polynomial in
// (x - centre).
#ifndef CORVANE_EXTRAS_CURVE_FIT_H
#define CORVANE_EXTRAS_CURVE_FIT_H

#include <cstdint>
#include <vector>

#include "engine/extras/poly_fit.h"
#include "engine/vector/named_object.h"

namespace corvane {

class CurveFit {
  public:
    // Work space for up to maxPoints points and order maxOrder; the result
    // starts as order 0, coefficient 0, centre 0.  Throws std::bad_alloc.
    CurveFit(int32_t maxOrder, int32_t maxPoints);

    // Fits count points with the given order (within the maxima).  A fit that
    // cannot be made (count < order + 1) leaves the requested order with all
    // coefficients 0 and centre 0.
    void perform(int32_t count, const double *x, const double *y, int32_t order);

    // Writes the centre and the order + 1 coefficients (either pointer may
    // be null).
    void read(double *centre, double *coefficients) const;
    // The polynomial at x, by Horner's scheme in (x - centre).
    double response(double x) const;

    int32_t maxOrder() const { return work_.maxOrder(); }
    int32_t maxPoints() const { return work_.maxPoints(); }
    int32_t order() const { return order_; }
    double centre() const { return centre_; }
    const double *coefficients() const { return coefficients_.data(); }

    NamedObject identity{"CurveFit"};

  private:
    PolyFit work_;
    std::vector<double> coefficients_;  // maxOrder + 1 values
    double centre_ = 0.0;
    int32_t order_ = 0;
};

// The process-wide fit state behind the exports (null before the first fit
// and after a purge).
const CurveFit *currentCurveFit();

}  // namespace corvane

#endif
