// What the two x86 kernel units share: the target attributes of their
// vector functions, and the real-input kernels (fft_real_x86.cpp) that the
// SSE2 and AVX2 sets of fft_kernels_x86.cpp are made of.  x86 only.
#ifndef DSP_TRANSFORM_FFT_X86_H
#define DSP_TRANSFORM_FFT_X86_H

#include <cstddef>
#include <cstdint>

#include "dsp/transform/fft_kernels.h"

#define DSP_SSE2 __attribute__((target("sse2")))
#define DSP_AVX2 __attribute__((target("avx2")))
// For AVX2 functions that pass lambdas to a generic walk: a lambda does not
// take its enclosing function's target, so only inlining everything into
// that function lets the vector helpers inline.
#define DSP_AVX2_FLAT __attribute__((target("avx2"), flatten))

namespace dsp {

// The exchanges of the bit reversal r of b <= kBlockListBits bits as lists
// made at compile time (fft_kernels_x86.cpp): from (2^b - 1) on, the pairs
// (c, r(c)) with c != r(c), each once, then the c with r(c) = c; 2^b
// entries in all.  The block permutations of both kernel units walk them:
// that costs less than working out the reversals on the way, which is
// most of the time of a small permutation.
constexpr int kBlockListBits = 12;

struct BlockLists {
    uint16_t v[(std::size_t(2) << kBlockListBits) - 1];
    uint16_t pairs[kBlockListBits + 1];
};

extern const BlockLists kBlockLists;

// pair(c, r(c)) for each exchange and fixed(c) for each fixed point of the
// b-bit reversal, in the lists' order.
template <class Pair, class Fixed>
inline void walk_block_lists(int b, const Pair &pair, const Fixed &fixed) {
    const uint16_t *l = kBlockLists.v + ((std::size_t(1) << b) - 1);
    const std::size_t pairs = kBlockLists.pairs[b], count = std::size_t(1) << b;
    for (std::size_t i = 0; i < pairs; ++i, l += 2) pair(l[0], l[1]);
    for (std::size_t i = 2 * pairs; i < count; ++i, ++l) fixed(*l);
}

// Permutations of real samples with scalar moves (the lists below 2^13,
// tile by tile from there).
void permute_real(double *x, int m, const int32_t *sw);
void permute_scale_real(double *x, int m, const int32_t *sw, const int32_t *fx, double f);

// The AVX2 real-input kernel: FftKernels' real_bfly, real_bfly_top,
// real_widen_from, real_leaves, real_leaves_unpermuted, real_unpack and
// real permutations.
void real_bfly_avx2(double *x, std::size_t L, const double *tw, std::size_t n);
void real_bfly_top_avx2(const double *y, double *out, std::size_t n, const double *tw);
void real_widen_from_avx2(const double *y, double *x, std::size_t n);
void real_leaves_avx2(const double *src, double *dst, std::size_t L, const double *tw, std::size_t n);
std::size_t real_leaves_unpermuted_avx2(const double *x, double *y, std::size_t n, const double *tw, double f);
void real_unpack_avx2(double *x, std::size_t n, const double *ut);
void permute_real_avx2(double *x, int m, const int32_t *sw);
void permute_scale_real_avx2(double *x, int m, const int32_t *sw, const int32_t *fx, double f);

}  // namespace dsp

#endif
