// Per-size tables of the FFT: twiddle triples and bit-reversal lists, built
// on first use of a length and cached until dsp_free_internal.
#ifndef DSP_TRANSFORM_FFT_TABLES_H
#define DSP_TRANSFORM_FFT_TABLES_H

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace dsp {

// Sentinel closing a fixed-point list.
constexpr int32_t kBitrevEnd = 0x12345678;

// True for 1, 2, 4, ... (a bit test: no loop, no overflow).
inline bool is_pow2(int64_t n) { return n > 0 && (n & (n - 1)) == 0; }

// log2 of a power of two.
inline int log2_exact(uint64_t n) {
    int m = 0;
    while (n > 1) {
        n >>= 1;
        ++m;
    }
    return m;
}

// Calls put(k, cos k phi, sin k phi) for k = 1 .. last.  The pair advances
// by the rotation (c, s) <- (c cos phi - s sin phi, s cos phi + c sin phi)
// and is computed afresh every 256 entries (k = 1, 257, 513, ...), so that
// rounding cannot build up over more than 256 steps.
template <class Put>
void rotation_pairs(std::size_t last, double phi, Put put) {
    const double c1 = std::cos(phi), s1 = std::sin(phi);
    double c = 0.0, s = 0.0;
    for (std::size_t k = 1; k <= last; ++k) {
        if ((k - 1) % 256 == 0) {
            c = std::cos(static_cast<double>(k) * phi);
            s = std::sin(static_cast<double>(k) * phi);
        } else {
            const double cn = c * c1 - s * s1;
            s = s * c1 + c * s1;
            c = cn;
        }
        put(k, c, s);
    }
}

// Twiddle table of a length n >= 4 (a power of two): 3n/2 doubles, n/2
// triples T(phi) = (cos phi, -cos phi - sin phi, sin phi - cos phi); triples
// 0 and 1 are T(0), triple 2k is T(k 2pi/n) and 2k + 1 is T(3k 2pi/n) for
// k = 1 .. n/4 - 1.  Null when it cannot be allocated.
//
// Behind the 3n/2 doubles the same allocation holds copies of the twiddles
// of the blocks of L = 8 .. min(n, kLaidMax) in the order the vector
// butterflies use them: for each pair of elements (j, j+1), four groups of
// four doubles, (c c c' c'), (q p q' p'), (c3 c3 c3' c3'), (q3 p3 q3' p3')
// with (c, p, q) of w^j, (c3, p3, q3) of w^3j and primes for j+1 (the
// forward rotation takes them as loaded, the inverse swaps the second and
// fourth groups' neighbours).  They are exact copies, kLaidPair doubles a
// pair.  Only the x86 vector butterflies read them; other builds leave them
// out.
#if defined(__x86_64__) || defined(__i386__)
constexpr bool kLaidCopies = true;
#else
constexpr bool kLaidCopies = false;
#endif
constexpr std::size_t kLaidMax = 65536;
// Offset in doubles of block length L (8 <= L <= kLaidMax) from the start
// of the copies (each L has L/8 pairs of kLaidPair doubles).
constexpr std::size_t kLaidPair = 16;
constexpr std::size_t laid_offset(std::size_t L) { return kLaidPair * (L / 8 - 1); }
// Doubles of copies behind a table of length n.
constexpr std::size_t laid_doubles(std::size_t n) {
    return !kLaidCopies || n < 8 ? 0 : laid_offset(2 * (n < kLaidMax ? n : kLaidMax));
}
// After those, copies for the real-input butterflies of the blocks of
// L = 64 .. min(n, kRealLaidMax): for each group of four elements j = 4g + 1
// .. 4g + 4, 24 doubles: c, p, q of w^j for the four, then c, p, q of w^3j
// (four each).  The last group's fourth element is the quarter point L/8,
// which has no table entry (zeros; its lane is discarded).  One stream of
// loads: six arrays L/8 apart fall into the same cache sets as the eight
// streams of values, 4096 bytes apart from L = 2048 on.  Up to the longest
// real transform done in real stages (kRealPackedFrom / 2, fft_kernels.h),
// so every real butterfly of 64 values or more reads copies.
constexpr std::size_t kRealLaidMax = 32768;
// Offset in doubles of block length L (64 <= L <= kRealLaidMax) from the
// start of the real copies (L/32 groups of 24 doubles).
constexpr std::size_t real_laid_offset(std::size_t L) { return 6 * (L / 8 - 8); }
constexpr std::size_t real_laid_doubles(std::size_t n) {
    return !kLaidCopies || n < 64 ? 0 : real_laid_offset(2 * (n < kRealLaidMax ? n : kRealLaidMax));
}
const double *twiddle_table(std::size_t n);

// The twiddles of real_unpack for a real transform of n >= 32 points: the
// triples T(k 2pi/n) of k = 1 .. n/8 (the values twiddle_table(n) holds)
// in groups of four, k = 4g + 1 .. 4g + 4 in 12 doubles: their four c,
// their four p, their four q, each four in the order k, k + 2, k + 1,
// k + 3 in which the AVX2 unpack deinterleaves complex values.  Cached like
// the twiddle tables; null when it cannot be allocated.
const double *real_unpack_table(std::size_t n);
// The c of k in that table (p and q 4 and 8 doubles further on).
constexpr std::size_t real_unpack_at(std::size_t k) {
    const std::size_t l = (k - 1) % 4;
    return 12 * ((k - 1) / 4) + (l == 1 ? 2 : l == 2 ? 1 : l);
}

// Reverses the low h bits of v (h <= 16).
constexpr std::size_t rev_bits16(std::size_t v, int h) {
    uint32_t r = static_cast<uint32_t>(v);
    r = ((r >> 1) & 0x5555u) | ((r & 0x5555u) << 1);
    r = ((r >> 2) & 0x3333u) | ((r & 0x3333u) << 2);
    r = ((r >> 4) & 0x0F0Fu) | ((r & 0x0F0Fu) << 4);
    r = ((r >> 8) & 0x00FFu) | ((r & 0x00FFu) << 8);
    return static_cast<std::size_t>(r & 0xFFFFu) >> (16 - h);
}

// Reverses the low h bits of v (h <= 32).
constexpr std::size_t rev_bits(std::size_t v, int h) {
    if (h <= 16) return rev_bits16(v, h);
    return (rev_bits16(v & 0xFFFFu, 16) << (h - 16)) | rev_bits16(v >> 16, h - 16);
}

// Bit-reversal tables of exponent m (n = 2^m).  Swap list: pairs (i, r(i))
// with i != r(i), each unordered pair once, closed by a single 0.  Fixed
// list: indices with r(i) = i, closed by kBitrevEnd.  Null on failure.
// Either both lists are cached afterwards, or neither (false).
bool bitrev_tables(int m, const int32_t **swaps, const int32_t **fixed);

}  // namespace dsp

#endif
