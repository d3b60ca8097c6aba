// The host side of the engine's protocol reduced to what the engine needs,
// for the benchmarks: tune requests are noted, acquisitions are answered
// from a pool of precomputed blocks (so the receiver costs nothing), new
// trace points are read into a trace the host owns.  One engine per
// process: construct one host at a time.
#ifndef BENCH_EXPORT_HOST_H
#define BENCH_EXPORT_HOST_H

#include <cstdint>
#include <vector>

#include "bench/bench_plans.h"
#include "engine/sequencer/plan_summary.h"

namespace bench_host {

// Blocks cycled through the deposits: enough that consecutive steps do not
// see the same samples, few enough to stay small.
constexpr int kBlockPool = 8;

// kBlockPool complex blocks of count samples at sampleRate: a tone near the
// span centre over a little noise, the same for every call.
std::vector<std::vector<double>> makeBlocks(int32_t count, double sampleRate);

class ExportHost {
  public:
    // Starts the engine and plans p (throws std::runtime_error on failure).
    explicit ExportHost(const bench_plans::Plan &p);
    ~ExportHost();
    ExportHost(const ExportHost &) = delete;
    ExportHost &operator=(const ExportHost &) = delete;

    // One whole sweep; returns the blocks deposited.  Throws when the engine
    // refuses an acknowledgement or the sweep does not complete.
    int32_t sweep();

    const corvane::PlanSummary &plan() const { return plan_; }
    // kBlockPool complex blocks of the plan's window length.
    const std::vector<std::vector<double>> &blocks() const { return blocks_; }
    // Heap allocations of startupSA and updateSeqMo.
    int64_t startAllocations() const { return startAllocs_; }

  private:
    corvane::PlanSummary plan_;
    std::vector<std::vector<double>> blocks_;
    std::vector<float> trace_;
    int32_t ifBand_ = 0;  // the IF band each deposit reports
    uint32_t next_ = 0;
    int64_t startAllocs_ = 0;
};

}  // namespace bench_host

#endif
