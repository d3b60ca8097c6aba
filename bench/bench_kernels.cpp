// Buffer kernels: the plain variants beside their blocked ("2") twins, and
// the per-point cost of the network-analyzer corrections.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "dsp/verira.h"

namespace {

// The fixed seed gives the same sequence on each call, so a plain kernel and its blocked twin are
// timed on identical input, within -1 to 1.
template <typename T>
std::vector<T> values(int64_t n) {
    std::mt19937 gen(1);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<T> v(static_cast<size_t>(n));
    for (T &x : v) x = static_cast<T>(u(gen));
    return v;
}

template <void (*Mul)(float, float *, int32_t)>
void BM_MulFloat(benchmark::State &st) {
    std::vector<float> b = values<float>(st.range(0));
    for (auto _ : st) {
        // The buffer is carried over between iterations, so the factor must stay near 1: repeated
        // doubling would push floats to infinity after about 128 passes.
        Mul(1.0000001f, b.data(), static_cast<int32_t>(b.size()));
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

template <void (*Mul)(double, double *, int32_t)>
void BM_MulDouble(benchmark::State &st) {
    std::vector<double> b = values<double>(st.range(0));
    for (auto _ : st) {
        // A million passes at this factor grow a value only about 1.105 times, so the reused
        // buffer stays far from overflow.
        Mul(1.0000001, b.data(), static_cast<int32_t>(b.size()));
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

template <void (*Scale)(const float *, int32_t, float, float, int32_t *, int32_t, int32_t)>
void BM_ScaleFloat(benchmark::State &st) {
    const std::vector<float> s = values<float>(st.range(0));
    std::vector<int32_t> d(s.size());
    for (auto _ : st) {
        // The source limits -1 and 1 match the range values() draws from, so the inputs stay
        // inside them.
        Scale(s.data(), static_cast<int32_t>(s.size()), -1.0f, 1.0f, d.data(), 0, 479);
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

template <void (*Scale)(const double *, int32_t, double, double, int32_t *, int32_t, int32_t)>
void BM_ScaleDouble(benchmark::State &st) {
    const std::vector<double> s = values<double>(st.range(0));
    std::vector<int32_t> d(s.size());
    for (auto _ : st) {
        Scale(s.data(), static_cast<int32_t>(s.size()), -1.0, 1.0, d.data(), 0, 479);
        benchmark::ClobberMemory();
    }
    // Items are elements, so the reported rates can be compared across buffer sizes.
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_Correct2Port(benchmark::State &st) {
    const int64_t n = st.range(0);
    std::vector<std::vector<double>> a(20);
    for (auto &v : a) v = values<double>(2 * n);
    // Moves the real parts of the first four arrays from -1..1 to 1..3, so none of their complex
    // points comes near 0; the imaginary parts, at the odd indices, stay as drawn.
    for (auto &v : {0, 1, 2, 3})
        for (int64_t i = 0; i < n; ++i) a[v][2 * i] += 2.0;  // tracking away from 0
    for (auto _ : st) {
        Correct2Port(a[0].data(), a[1].data(), a[2].data(), a[3].data(), a[4].data(), a[5].data(), a[6].data(),
                     a[7].data(), a[8].data(), a[9].data(), a[10].data(), a[11].data(), a[12].data(), a[13].data(),
                     a[14].data(), a[15].data(), a[16].data(), a[17].data(), a[18].data(), a[19].data(), 0,
                     static_cast<int32_t>(n));
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * n);
}

void BM_Compute1PortTerms(benchmark::State &st) {
    const int64_t n = st.range(0);
    std::vector<std::vector<double>> a(6);
    for (auto &v : a) v = values<double>(2 * n);
    std::vector<double> m1 = a[0], m2 = a[1], m3 = a[2];
    for (auto _ : st) {
        // The first three arrays are passed as working copies and restored outside the timed span,
        // so each iteration starts from the same input whatever the previous call wrote to them.
        st.PauseTiming();
        m1 = a[0];
        m2 = a[1];
        m3 = a[2];
        st.ResumeTiming();
        Compute1PortTerms(m1.data(), m2.data(), m3.data(), a[3].data(), a[4].data(), a[5].data(), 0,
                          static_cast<int32_t>(n));
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * n);
}

#define SIZES ->Arg(64)->Arg(1024)->Arg(16384)
BENCHMARK(BM_MulFloat<vfpsbMul1>) SIZES;
BENCHMARK(BM_MulFloat<vfpsbMul2>) SIZES;
BENCHMARK(BM_MulDouble<vfpdbMul1>) SIZES;
BENCHMARK(BM_MulDouble<vfpdbMul2>) SIZES;
BENCHMARK(BM_ScaleFloat<vfpsb_ScaleToInt>) SIZES;
BENCHMARK(BM_ScaleFloat<vfpsb_ScaleToInt2>) SIZES;
BENCHMARK(BM_ScaleDouble<vfpdb_ScaleToInt>) SIZES;
BENCHMARK(BM_ScaleDouble<vfpdb_ScaleToInt2>) SIZES;
// At 1601 points the 20 arrays hold 20 * 3202 doubles, about 512 kB in all; at 201 points they
// hold about 64 kB.
BENCHMARK(BM_Correct2Port)->Arg(201)->Arg(1601);
BENCHMARK(BM_Compute1PortTerms)->Arg(201)->Arg(1601);

}  // namespace

BENCHMARK_MAIN();
