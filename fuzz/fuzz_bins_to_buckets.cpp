// libFuzzer target for processBinsToBuckets: any counts, spacings,
// detectors, average types and bins.  After every call: the bins are as they
// were, nothing was written past nBuckets (guard elements), and either every
// bucket was written with a finite value (the buckets past the bins with
// noise in [-80, -70] dB) or, for a call that must write nothing, none was.
//
// Counts above 8192 are folded into 0 ... 8192, because the fuzzer has to
// hold arrays of the sizes it passes; zero and negative counts pass as they
// come, with small arrays behind them.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/corvane.h"
#include "fuzz/fuzz_input.h"

namespace {

constexpr int32_t kMaxCount = 8192;

bool positiveFinite(double v) { return std::isfinite(v) && v > 0.0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using fuzz::require;
    fuzz::Input in(data, size);
    const int32_t nBins = in.count(kMaxCount);
    const int32_t nBuckets = in.count(kMaxCount);
    const double binSpacing = in.f64();
    const double bucketSpacing = in.f64();
    const int32_t detector = in.i32();
    const int32_t averageType = in.i32();
    const uint8_t nulls = in.byte();

    const std::vector<double> bins = fuzz::doubles(in, nBins > 0 ? nBins : 1);
    const std::vector<double> before = bins;
    fuzz::Guarded<double> buckets(nBuckets > 0 ? static_cast<size_t>(nBuckets) : 0);

    const double *binsArg = (nulls & 1) ? nullptr : bins.data();
    double *bucketsArg = (nulls & 2) ? nullptr : buckets.data();
    processBinsToBuckets(nBins, binsArg, nBuckets, bucketsArg, binSpacing, bucketSpacing, detector, averageType);

    require(std::memcmp(bins.data(), before.data(), bins.size() * sizeof(double)) == 0);
    require(buckets.guardsIntact());
    const bool writes = nBins >= 1 && nBuckets >= 1 && binsArg && bucketsArg && positiveFinite(binSpacing) &&
                        positiveFinite(bucketSpacing);
    if (!writes) {
        require(buckets.written() == 0);
        return 0;
    }
    // Buckets the bins cover come from the kernels, the rest is noise.
    const double covered = std::floor((nBins - 1.0) * binSpacing / bucketSpacing);
    const double filled = covered + 1.0 < nBuckets ? covered + 1.0 : nBuckets;
    for (int32_t k = 0; k < nBuckets; ++k) {
        require(!buckets.untouched(static_cast<size_t>(k)));
        const double v = buckets[static_cast<size_t>(k)];
        require(std::isfinite(v));
        if (k >= filled) require(v >= -80.0 && v <= -70.0);
    }
    return 0;
}
