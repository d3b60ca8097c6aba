// The portable scalar butterflies and permutations, and the choice of the
// instruction set.
#include "dsp/transform/fft_kernels.h"

namespace dsp {
namespace {

template <bool Inv>
void bfly_scalar(double *x, std::size_t q, const double *tw, std::size_t s) {
    bfly_elem<Inv>(x, x + 2 * q, x + 4 * q, x + 6 * q, nullptr);
    bfly_range<Inv>(x, q, tw, s, 1, q);
}

template <int W>
void permute_scalar(double *x, int, const int32_t *sw) {
    for (; *sw; sw += 2) {
        double *a = x + W * static_cast<std::size_t>(sw[0]);
        double *b = x + W * static_cast<std::size_t>(sw[1]);
        for (int k = 0; k < W; ++k) {
            const double t = a[k];
            a[k] = b[k];
            b[k] = t;
        }
    }
}

template <int W>
void permute_scale_scalar(double *x, int, const int32_t *sw, const int32_t *fx, double f) {
    for (; *sw; sw += 2) {
        double *a = x + W * static_cast<std::size_t>(sw[0]);
        double *b = x + W * static_cast<std::size_t>(sw[1]);
        for (int k = 0; k < W; ++k) {
            const double t = a[k];
            a[k] = b[k] * f;
            b[k] = t * f;
        }
    }
    for (; *fx != kBitrevEnd; ++fx) {
        double *a = x + W * static_cast<std::size_t>(*fx);
        for (int k = 0; k < W; ++k) a[k] = a[k] * f;
    }
}

const FftKernels kScalar = {
    {bfly_scalar<false>, bfly_scalar<true>},
    {leaf_with<bfly_scalar<false>>, leaf_with<bfly_scalar<true>>},
    {permute_scalar<1>, permute_scalar<2>},
    {permute_scale_scalar<1>, permute_scale_scalar<2>},
    real_bfly_scalar,
    real_leaves_scalar,
};

}  // namespace

const FftKernels &fft_scalar_kernels() { return kScalar; }

const FftKernels &fft_kernels_for(FftIsa isa) {
#if defined(__x86_64__) || defined(__i386__)
    if (isa == FftIsa::Avx2) return fft_avx2_kernels();
    if (isa == FftIsa::Sse2) return fft_sse2_kernels();
#else
    (void)isa;
#endif
    return kScalar;
}

FftIsa fft_best_isa() {
#if defined(__x86_64__) || defined(__i386__)
    static const FftIsa best = __builtin_cpu_supports("avx2") ? FftIsa::Avx2
                               : __builtin_cpu_supports("sse2") ? FftIsa::Sse2
                                                                : FftIsa::Scalar;
    return best;
#else
    return FftIsa::Scalar;
#endif
}

}  // namespace dsp
