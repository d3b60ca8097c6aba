// The two plans the engine and simulator benchmarks measure: the engine's
// start-up settings and a heavy plan of many steps, long windows and
// averaging.
#ifndef BENCH_BENCH_PLANS_H
#define BENCH_BENCH_PLANS_H

#include <cstdint>

namespace bench_plans {

struct Plan {
    const char *name;
    bool startup;  // true: the settings startupSA plans, no updateSeqMo
    double spanHz;
    double rbwHz;
    int32_t points;
    int32_t detector;     // 0 peak
    int32_t averageType;  // 1 power
    int32_t averageCount;
    int32_t acqPerStep;
    double sampleRateHz;
    int32_t maxSamples;
    // Signal lock on and IF compensation of flat planted responses (DIF and
    // the band-1 AIF) on every block.
    bool lockAndIf = false;
};

// startupSA's own settings: 5 MHz span, 50 kHz RBW, 137 points, 2.5 MHz
// complex sampling, peak detector, power averaging, no repeats.
constexpr Plan kStartup{"startup", true, 5.0e6, 50.0e3, 137, 0, 1, 1, 1, 2.5e6, 4096};
// 100 MHz span at 10 kHz RBW, 1001 points, four averaged acquisitions per
// step; maxSamples leaves room for the window the RBW needs.
constexpr Plan kHeavy{"heavy", false, 100.0e6, 10.0e3, 1001, 0, 1, 4, 1, 2.5e6, 1 << 16};

// The same two with signal lock and IF compensation.
constexpr Plan kStartupLockIf{"startup+lock+if", false, 5.0e6, 50.0e3, 137, 0, 1, 1, 1, 2.5e6, 4096, true};
constexpr Plan kHeavyLockIf{"heavy+lock+if", false, 100.0e6, 10.0e3, 1001, 0, 1, 4, 1, 2.5e6, 1 << 16, true};

constexpr const Plan *kPlans[] = {&kStartup, &kHeavy, &kStartupLockIf, &kHeavyLockIf};

}  // namespace bench_plans

#endif
