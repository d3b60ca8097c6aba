// Planted frequency responses and the corrections resampled from them.
//
// FreqResponseVec holds a gain curve the host planted: real, an odd number
// of points, x in Hz with its middle point at IF offset 0, y a dB ratio.
// FreqCorrBehavior is that curve resampled onto the grid a spectrum needs;
// it is rebuilt only when the planted data or the grid changes.
#ifndef CORVANE_CORRECTION_FREQ_RESPONSE_H
#define CORVANE_CORRECTION_FREQ_RESPONSE_H

#include <cstdint>

#include "engine/vector/dsp_vector.h"
#include "engine/vector/named_object.h"

namespace corvane {

class FreqResponseVec : public DspVector {
  public:
    FreqResponseVec() { identity = NamedObject("FreqResponseVec"); }

    // Stores count values (dB) spaced `spacing` Hz apart as 2 floor(count/2)
    // + 1 points centred on 0 Hz (an even count gets a last point of 0 dB)
    // and remembers id.  When the storage cannot be had the response is left
    // empty and the id is not taken, so the next planting tries again.
    void plantResponse(int32_t id, const double *values, int32_t count, double spacing);

    int32_t plantedId = -1;  // host id of the data last planted
};

class FreqCorrBehavior : public DspVector {
  public:
    explicit FreqCorrBehavior(FreqResponseVec *source) : source(source) {}

    // Resamples the source onto n points from `start` Hz in steps of `step`
    // Hz (stored in reverse order unless forward): Catmull-Rom between the
    // inner source points with smooth, linear otherwise and beyond the ends.
    // A one-point source gives a constant; an empty source, or storage that
    // cannot be had, leaves the correction not valid.
    void resampleFrom(int32_t n, double start, double step, bool forward, bool smooth);

    FreqResponseVec *source;
    NamedObject behaviorIdentity{"FreqCorrBehavior"};
    bool valid = false;
};

}  // namespace corvane

#endif
