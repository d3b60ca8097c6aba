/*
 * Keeps one process-wide polynomial fit alive between the exported calls. A fit request creates or
 * reuses the state, runs the least-squares solver in its work space and copies out the centre and
 * coefficients, which the read and evaluate calls then use without solving again. Until a first
 * fit, and after a purge, those calls find no state: nothing is written and the response is 0.0.
 */
#include "engine/extras/curve_fit.h"

#include <algorithm>
#include <memory>

#include "engine/corvane.h"
#include "engine/sequencer/barrier.h"

namespace corvane {

// Sized from work_.maxOrder(), not the argument, because PolyFit raises a negative order to 0;
// work_ must therefore stay declared before coefficients_.
CurveFit::CurveFit(int32_t maxOrder, int32_t maxPoints)
    : work_(maxOrder, maxPoints), coefficients_(static_cast<std::size_t>(work_.maxOrder()) + 1, 0.0) {}

void CurveFit::perform(int32_t count, const double *x, const double *y, int32_t order) {
    order_ = std::min(std::max(order, 0), maxOrder());
    const std::size_t n = static_cast<std::size_t>(order_) + 1;
    if (work_.fit(count, x, y, order_)) {
        centre_ = work_.centre();
        std::copy(work_.solution(), work_.solution() + n, coefficients_.begin());
    } else {
        // Never report the work space of an earlier fit as this one's result.
        centre_ = 0.0;
        std::fill(coefficients_.begin(), coefficients_.begin() + static_cast<std::ptrdiff_t>(n), 0.0);
    }
}

void CurveFit::read(double *centre, double *coefficients) const {
    if (centre) *centre = centre_;
    // The caller's array needs room for order_ + 1 values; entries above order_ may be left from
    // an earlier, higher fit.
    if (coefficients) std::copy(coefficients_.begin(), coefficients_.begin() + order_ + 1, coefficients);
}

double CurveFit::response(double x) const {
    const double t = x - centre_;
    double r = coefficients_[static_cast<std::size_t>(order_)];
    // With coefficients 1, 2, 3 and t = 2, r goes 3, 8, 17.
    for (int32_t j = order_ - 1; j >= 0; --j) r = r * t + coefficients_[static_cast<std::size_t>(j)];
    return r;
}

namespace {

std::unique_ptr<CurveFit> g_curveFit;

}  // namespace

// The pointer dangles once a purge or a larger fit request replaces the state.
const CurveFit *currentCurveFit() { return g_curveFit.get(); }

}  // namespace corvane

using corvane::g_curveFit;

void performCurveFit(int32_t count, const double *x, const double *y, int32_t order) {
    corvane::guarded_void([&] {
        // Requests that cannot describe a fit keep the previous result.
        if (count <= 0 || order < 0 || !x || !y) return;
        // Either maximum being exceeded rebuilds both: after order 2 with 100 points, order 3 with
        // 10 points leaves room for only 10.
        if (g_curveFit && (order > g_curveFit->maxOrder() || count > g_curveFit->maxPoints())) g_curveFit.reset();
        // The new maxima are this call's; when they cannot be allocated no
        // fit is left behind.
        if (!g_curveFit) g_curveFit = std::make_unique<corvane::CurveFit>(order, count);
        g_curveFit->perform(count, x, y, order);
    });
}

void coefficientsOfCurveFit(double *centre, double *coefficients) {
    corvane::guarded_void([&] {
        if (g_curveFit) g_curveFit->read(centre, coefficients);
    });
}

double responseOfCurveFit(double x) {
    return corvane::guarded(0.0, [&] { return g_curveFit ? g_curveFit->response(x) : 0.0; });
}

void purgeCurveFitResources(void) {
    corvane::guarded_void([] { g_curveFit.reset(); });
}
