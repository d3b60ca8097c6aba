// Writers of a finished trace: CSV (one row per point), JSON (settings, plan
// and trace) and an SVG plot of level against frequency.
#ifndef CORVANE_SWEEP_TRACE_WRITERS_H
#define CORVANE_SWEEP_TRACE_WRITERS_H

#include <ostream>
#include <string>
#include <vector>

#include "tools/sweep/host_loop.h"

namespace sweep {

// A local maximum of the trace, for markers and listings.
struct Peak {
    int32_t index;
    double frequencyHz;
    double levelDb;
};

// The strongest local maxima, at most `most`, strongest first; a maximum
// counts when it lies 10 dB or more above the trace's median and stands at
// least `prominenceDb` above the higher of the lowest points between it and
// higher ground (or the trace end) on either side.
std::vector<Peak> strongestPeaks(const SweepResult &r, size_t most, double prominenceDb = 6.0);

void writeCsv(std::ostream &out, const SweepResult &r);
void writeJson(std::ostream &out, const Settings &s, const SweepResult &r);
void writeSvg(std::ostream &out, const Settings &s, const SweepResult &r);

// "1.25 MHz", "50 kHz", "3 Hz": engineering notation for labels.
std::string formatHz(double hz);

}  // namespace sweep

#endif
