/*
 * Plays the host's part in the engine's request protocol with the receiver taken out. The
 * constructor starts the engine, has it plan, and sizes the block pool and the trace from the plan
 * the engine reports. Each sweep() then polls for a posted request, fetches it, answers it and
 * acknowledges it by its sequence number, until an acknowledgement reports the sweep complete. The
 * destructor shuts the engine down.
 */
#include "bench/export_host.h"

#include <cmath>
#include <random>
#include <stdexcept>

#include "bench/alloc_counter.h"
#include "engine/corvane.h"

namespace bench_host {

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;

// Request codes of todoSeqMo and results of clickSeqMo.
enum : int32_t { kTune = 2, kAcquire = 3, kTraceReady = 6 };
enum : int32_t { kRefused = 1, kPosted = 2, kSweepComplete = 3 };

}  // namespace

std::vector<std::vector<double>> makeBlocks(int32_t count, double sampleRate) {
    std::mt19937 gen(2024);
    std::normal_distribution<double> noise(0.0, 1e-3);
    std::vector<std::vector<double>> blocks(kBlockPool, std::vector<double>(2 * static_cast<size_t>(count)));
    const double w = kTwoPi * 137.0e3 / sampleRate;
    for (int b = 0; b < kBlockPool; ++b) {
        for (int32_t n = 0; n < count; ++n) {
            // The block index b is the starting phase in radians, which sets the tones of the
            // blocks apart. At a sample rate of 1 MHz the phase step w is 2 pi * 0.137, about
            // 0.861 rad.
            blocks[b][2 * n] = 0.5 * std::cos(w * n + b) + noise(gen);
            blocks[b][2 * n + 1] = 0.5 * std::sin(w * n + b) + noise(gen);
        }
    }
    return blocks;
}

ExportHost::ExportHost(const bench_plans::Plan &p) {
    const alloc_counter::Counts before = alloc_counter::now();
    if (!startupSA(p.maxSamples, 0)) throw std::runtime_error("startupSA failed");
    uint8_t adjusted = 0;
    if (p.lockAndIf) {
        const std::vector<double> flat(5, 1.5);
        plantDifFRV(1, flat.data(), 5, 0.25 * p.sampleRateHz);
        plantAifFRV(2, 1, 1, flat.data(), 5, 0.25 * p.sampleRateHz);
        ifBand_ = 1;
    }
    if (!p.startup)
        updateSeqMo(p.spanHz, p.rbwHz, p.points, p.detector, p.averageType, p.sampleRateHz, p.acqPerStep,
                    p.averageCount, 40.8, p.lockAndIf, 0, 0, p.lockAndIf, &adjusted);
    // Read before the host's own blocks and trace are allocated, so those stay out of the count.
    startAllocs_ = alloc_counter::since(before).total();
    plan_ = corvane::planSummary();
    if (!plan_.valid) {
        // A constructor that throws gets no destructor call, so the engine is stopped here by
        // hand.
        terminateSA();
        throw std::runtime_error("no plan");
    }
    blocks_ = makeBlocks(plan_.windowLength, plan_.sampleRate);
    trace_.assign(static_cast<size_t>(plan_.numPoints), -500.0f);
}

ExportHost::~ExportHost() { terminateSA(); }

int32_t ExportHost::sweep() {
    uint8_t adjusted = 0;
    bool pair = false;
    int32_t blocks = 0;
    // A sweep posts a few requests per step; the bound only stops a broken
    // engine from keeping the benchmark here for ever.
    for (int64_t guard = 0; guard < 100000000; ++guard) {
        if (clickSeqMo(-1, &adjusted) != kPosted) continue;
        int32_t seq = 0, count = 0;
        double v1 = 0.0, v2 = 0.0;
        uint8_t flag = 0;
        switch (todoSeqMo(&seq, &v1, &v2, &count, &flag)) {
            case kTune:
                // Holds for the acquisitions that follow, until the next tune request: it decides
                // whether a deposit carries a second block.
                pair = flag != 0;
                break;
            case kAcquire: {
                // The pooled blocks hold exactly windowLength samples, so a longer request would
                // not be covered by them.
                if (count != plan_.windowLength) throw std::runtime_error("unexpected block length");
                AcqInfo info{};
                info.ifBand = ifBand_;
                info.hasSecondBlock = pair ? 1 : 0;
                const double *a = blocks_[next_++ % kBlockPool].data();
                const double *b = pair ? blocks_[next_++ % kBlockPool].data() : nullptr;
                depositAcquisition(a, &info, b);
                blocks += pair ? 2 : 1;
                break;
            }
            case kTraceReady:
                getNewTraceData(trace_.data());
                break;
            default:
                break;
        }
        // Codes without a case above are acknowledged as well; the end of the sweep shows only in
        // this result.
        const int32_t ack = clickSeqMo(seq, &adjusted);
        if (ack == kRefused) throw std::runtime_error("acknowledgement refused");
        if (ack == kSweepComplete) return blocks;
    }
    throw std::runtime_error("the sweep did not complete");
}

}  // namespace bench_host
