// WindowVec: an analysis window as an engine vector, with the figures the
// pipeline needs (coherent gain, noise bandwidth, peak) and its bandwidth
// measurement.  Windows are real, in natural order (centre at N/2).
//
// Two sources: a dsp catalogue kind (filled through dspi_window, peak 1,
// rotated back to natural order), or an engine family generated here:
//   9  Gaussian  w[n] = exp(-((n - c) s)^2), s = shape * 1.4142136 / N
//   10 Kaiser    w[n] = I0(beta sqrt(1 - ((n - c)/c)^2)) / I0(beta), beta = pi shape,
//                I0 by its first 26 series terms
//   15 none      no values (zeros)
// with c = N / 2 (a half-integer for odd N), divided by their maximum.
#ifndef CORVANE_PIPELINE_WINDOW_VEC_H
#define CORVANE_PIPELINE_WINDOW_VEC_H

#include <cstdint>

#include "engine/vector/dsp_vector.h"

namespace corvane {

enum WindowFamily : int32_t { kFamilyGaussian = 9, kFamilyKaiser = 10, kFamilyNone = 15 };
// kind of a WindowVec whose values come from an engine family.
constexpr int32_t kKindEngineFamily = 20;

class WindowVec : public DspVector {
  public:
    static constexpr int32_t kMeasureSize = 16384;

    // points of storage, size 0, no values: kind 20, family 15, shape 1.0.
    explicit WindowVec(int32_t reservePoints = 0);
    ~WindowVec() override;

    // Fills length points from the dsp catalogue kind (peak normalised,
    // natural order); kind 20, family 15, shape 2.5.  Returns dsp's status.
    int32_t makeCatalogue(int32_t length, int32_t dspKind);
    // Regenerates the vector in place as an engine family window.
    void makeFamily(int32_t length, int32_t family, double shape);

    // Bandwidth of the window at levelDb below the peak, in bins of an
    // N-point transform: the window padded centred into a 16384-point
    // transform, its power normalised to the maximum, the first crossing of
    // the level interpolated linearly; 0 when the first value is already
    // below the level or none falls below it.  With shapeOut, the first
    // points of the power relative to its DC value go there (x axis: unit
    // 10, start 0, step N / 16384 bins).
    double measure(double levelDb, DspVector *shapeOut = nullptr);

    int32_t kind = kKindEngineFamily;
    int32_t family = kFamilyNone;
    double shape = 1.0;
    double coherentGain = 0.0;  // mean of the values
    double enbw = 0.0;          // N sum w^2 / (sum w)^2, bins
    double peak = 0.0;
    int32_t flags = 2;

  private:
    // peak, coherent gain and noise bandwidth of the current values.
    void computeFigures();
    void nameByLength();
    void dropScratch();

    DspVector *scratch_ = nullptr;  // owned: transform room for measure()
};

// I0(x) by the first 26 terms of its power series.
double besselI0Series(double x);

}  // namespace corvane

#endif
