#include "tools/sweep/host_loop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

#include "engine/corvane.h"
#include "engine/sequencer/plan_summary.h"

namespace sweep {

namespace {

// Request codes of todoSeqMo.
enum : int32_t {
    kSweepStarted = 1,
    kTune = 2,
    kAcquire = 3,
    kBlockProcessed = 5,
    kTraceReady = 6,
};

// clickSeqMo results.
enum : int32_t {
    kAccepted = 0,
    kRefused = 1,
    kPosted = 2,
    kSweepComplete = 3,
};

using Clock = std::chrono::steady_clock;

// Splits the loop's time between the engine and the receiver when the
// caller asks for it (times not null), with one clock reading per request
// and two around each capture; without times it reads no clock at all, so
// the program pays nothing for the split.
class LoopClock {
  public:
    explicit LoopClock(LoopTimes *times) : times_(times) {
        if (times_) last_ = Clock::now();
    }
    // Everything since the last reading goes to the engine.
    void engine() {
        if (!times_) return;
        const Clock::time_point now = Clock::now();
        times_->engine += seconds(now - last_);
        last_ = now;
    }
    // f() runs the receiver; the time before it goes to the engine.
    template <class F>
    void receiver(F &&f) {
        if (!times_) {
            f();
            return;
        }
        engine();
        f();
        const Clock::time_point now = Clock::now();
        times_->receiver += seconds(now - last_);
        last_ = now;
    }
    // Time since the last reading goes to neither side.
    void skip() {
        if (times_) last_ = Clock::now();
    }

  private:
    static double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
    LoopTimes *times_;
    Clock::time_point last_{};
};

// Starts the engine and stops it on every way out.
struct Engine {
    Engine(int32_t maxSamples, int32_t ifBandsMinusOne) {
        if (!startupSA(maxSamples, ifBandsMinusOne)) throw std::runtime_error("the engine could not start");
    }
    ~Engine() { terminateSA(); }
};

int32_t highestBand(const Settings &s) {
    int32_t band = s.ifBand;
    for (const auto &a : s.aif) band = std::max(band, a.first);
    return std::max(band, 0);
}

// Plants the receiver's IF responses (ids count up from 1).
void plantResponses(const Settings &s) {
    int32_t id = 1;
    if (!s.dif.gainsDb.empty())
        plantDifFRV(id++, s.dif.gainsDb.data(), static_cast<int32_t>(s.dif.gainsDb.size()), s.dif.spacingHz);
    for (const auto &[band, r] : s.aif)
        plantAifFRV(id++, band, band, r.gainsDb.data(), static_cast<int32_t>(r.gainsDb.size()), r.spacingHz);
}

// The signal locks of the sweep just completed: (position, frequency)
// pairs, the frequency relative to the span centre.
std::vector<Lock> readLocks(const Settings &s, const std::vector<float> &trace) {
    std::vector<double> values(2048);
    const int32_t n = std::min<int32_t>(getLatestSiglockData(values.data(), static_cast<int32_t>(values.size())),
                                        static_cast<int32_t>(values.size()));
    std::vector<Lock> locks;
    const double spacing = s.points > 1 ? s.spanHz / (s.points - 1) : 0.0;
    for (int32_t i = 0; i + 1 < n; i += 2) {
        Lock l{values[i], s.centreHz + values[i + 1], -500.0};
        if (spacing > 0.0) {
            const long k = std::lround((values[i + 1] + 0.5 * s.spanHz) / spacing);
            if (k >= 0 && k < static_cast<long>(trace.size())) l.levelDb = trace[k];
        }
        locks.push_back(l);
    }
    return locks;
}

}  // namespace

double traceFrequency(const Settings &s, int32_t i) {
    const double spacing = s.points > 1 ? s.spanHz / (s.points - 1) : 0.0;
    return s.centreHz - 0.5 * s.spanHz + i * spacing;
}

SweepResult runSweeps(const Settings &s, Scene &scene, int32_t sweeps, const std::function<void(int32_t)> &progress,
                      LoopTimes *times) {
    Engine engine(s.maxSamples, highestBand(s));
    plantResponses(s);
    // The signal-lock options are diagnostic parameters: cleared (-1) they
    // are on while signal lock is.
    if (s.siglockOption1) directiveMiscDiagParm(8, -1.0);
    if (s.siglockOption2) directiveMiscDiagParm(9, -1.0);

    uint8_t adjusted = 0;
    updateSeqMo(s.spanHz, s.rbwHz, s.points, s.detector, s.averageType, s.sampleRateHz, s.acqPerStep, s.averageCount,
                s.usablePercent, s.ifCompensation, s.oddStepCount, s.pairedSteps,
                s.siglock || s.siglockOption1 || s.siglockOption2, &adjusted);

    SweepResult result;
    result.plan.steps = diagCheckConfig(nullptr);
    const corvane::PlanSummary summary = corvane::planSummary();
    result.plan.fftSize = summary.fftSize;
    result.plan.binsPerStep = summary.numBins;
    result.plan.rbwHz = summary.rbwHz;
    result.plan.points = summary.numPoints;
    result.plan.detector = summary.detector;
    result.plan.averageType = summary.averageType;
    result.plan.averageCount = summary.averageCount;
    result.plan.acqPerStep = summary.acqPerStep;

    std::vector<float> trace(s.points > 0 ? s.points : 0, -500.0f);
    std::vector<double> blockA, blockB;
    double tune1 = 0.0, tune2 = 0.0;
    bool pair = false;

    LoopClock clock(times);
    for (int32_t sweep = 0; sweep < sweeps; ++sweep) {
        int32_t tunes = 0;
        bool complete = false;
        // A sweep posts a handful of requests per step; the bound only stops
        // a broken engine from keeping the host here for ever.
        for (int64_t guard = 0; !complete && guard < 10000000; ++guard) {
            const int32_t r = clickSeqMo(-1, &adjusted);
            if (r != kPosted) continue;  // a pass without a request: run on

            int32_t seq = 0, count = 0;
            double value1 = 0.0, value2 = 0.0;
            uint8_t flag = 0;
            const int32_t todo = todoSeqMo(&seq, &value1, &value2, &count, &flag);
            switch (todo) {
                case kTune:  // move the receiver to the step (or pair of steps)
                    tune1 = value1;
                    tune2 = value2;
                    pair = flag != 0;
                    ++tunes;
                    break;
                case kAcquire: {  // capture one block per tuned step, hand it over
                    result.plan.sampleRateHz = value1;
                    result.plan.windowLength = count;
                    blockA.resize(2 * static_cast<size_t>(count));
                    if (pair) blockB.resize(2 * static_cast<size_t>(count));
                    clock.receiver([&] {
                        scene.capture(s.centreHz + tune1, value1, count, blockA.data());
                        if (pair) scene.capture(s.centreHz + tune2, value1, count, blockB.data());
                    });
                    AcqInfo info{};
                    info.ifBand = s.ifBand;
                    info.hasSecondBlock = pair ? 1 : 0;
                    depositAcquisition(blockA.data(), &info, pair ? blockB.data() : nullptr);
                    break;
                }
                case kTraceReady:  // new points land at their own indices
                    getNewTraceData(trace.data());
                    break;
                case kSweepStarted:
                case kBlockProcessed:
                default:
                    break;
            }
            const int32_t ack = clickSeqMo(seq, &adjusted);
            clock.engine();
            if (ack == kRefused) throw std::runtime_error("the engine refused an acknowledgement");
            complete = ack == kSweepComplete;
        }
        if (!complete) throw std::runtime_error("the sweep did not complete");
        // The lock buffer holds this sweep's locks until the next one starts.
        result.locks = readLocks(s, trace);
        result.plan.tunesPerSweep = tunes;
        result.sweeps = sweep + 1;
        if (progress) {
            progress(sweep + 1);
            clock.skip();  // the program's own time, not the loop's
        }
    }
    result.plan.adjusted = adjusted != 0;
    result.levelDb = trace;
    result.frequencyHz.resize(trace.size());
    for (size_t i = 0; i < trace.size(); ++i) result.frequencyHz[i] = traceFrequency(s, static_cast<int32_t>(i));
    return result;
}

}  // namespace sweep
