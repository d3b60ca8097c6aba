// The byte decoder and the buffer checks shared by the engine's fuzz
// targets.
//
// Input encoding (fuzz/make_engine_seeds.py writes the same):
//   byte    one byte; 0 once the input is used up
//   int     a tag byte: below 128 it picks kInts[tag % size], otherwise
//           four raw little-endian bytes follow
//   double  a tag byte: below 128 it picks kDoubles[tag % size], otherwise
//           eight raw little-endian bytes follow
// The tables hold the values hostile input likes best (edges of the
// counts, NaN, infinities, denormals) and the engine's own start-up values,
// so that short inputs reach both the edges and the normal paths.
#ifndef FUZZ_FUZZ_INPUT_H
#define FUZZ_FUZZ_INPUT_H

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace fuzz {

inline void require(bool ok) {
    if (!ok) __builtin_trap();
}

constexpr int32_t kInts[] = {0,
                             1,
                             -1,
                             2,
                             3,
                             4,
                             5,
                             7,
                             10,
                             11,
                             31,
                             51,
                             91,
                             128,
                             137,
                             255,
                             256,
                             1000,
                             1024,
                             4096,
                             65535,
                             65536,
                             1 << 20,
                             (1 << 20) + 1,
                             1000000,
                             1000001,
                             INT32_MAX,
                             INT32_MIN,
                             INT32_MAX - 1,
                             -2,
                             1 << 30,
                             (1 << 30) - 1};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kDoubles[] = {0.0,    -0.0,    1.0,    -1.0,  0.5,   kNaN,   kInf, -kInf, 1e300, -1e300, DBL_MIN,
                               5e-324, DBL_MAX, 1e-300, 5e6,   50e3,  2.5e6,  1e6,  5e7,   40.8,  99.9,   100.0,
                               1000.0, 5000.0,  -500.0, 500.0, 1e100, -1e100, 3.5,  0.38,  1e-10, 1e9};

class Input {
  public:
    Input(const uint8_t *data, size_t size) : p_(data), end_(data + size) {}

    bool done() const { return p_ >= end_; }

    uint8_t byte() { return p_ < end_ ? *p_++ : 0; }

    int32_t i32() { return value(kInts); }
    double f64() { return value(kDoubles); }

    // A count for an array the fuzzer must really allocate: values above
    // limit are folded into 0 .. limit (the host cannot hand over more than
    // it holds); zero and negative counts pass unchanged.
    int32_t count(int32_t limit) {
        const int32_t v = i32();
        if (v <= limit) return v;
        return static_cast<int32_t>(static_cast<uint32_t>(v) % (static_cast<uint32_t>(limit) + 1));
    }

  private:
    // A tag below 128 picks from the table, any other is followed by the
    // value's raw little-endian bytes.
    template <class T, size_t N>
    T value(const T (&table)[N]) {
        const uint8_t tag = byte();
        if (tag < 128) return table[tag % N];
        uint64_t v = 0;
        for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<uint64_t>(byte()) << (8 * i);
        T r;
        std::memcpy(&r, &v, sizeof r);  // the low bytes: hosts are little-endian
        return r;
    }

    const uint8_t *p_;
    const uint8_t *end_;
};

// An output array of `size` elements followed by guard elements holding a
// fixed bit pattern; the array part starts out filled with the pattern
// too, so that the elements a call wrote can be told from the others.  The
// vector is allocated at exactly size + guard, so AddressSanitizer sees any
// access beyond the guards as well.
template <class T>
class Guarded {
  public:
    static constexpr size_t kGuard = 16;

    explicit Guarded(size_t size) : size_(size), v_(size + kGuard) { refill(); }

    T *data() { return v_.data(); }
    size_t size() const { return size_; }

    // True when element i still holds the pattern (was not written).
    bool untouched(size_t i) const { return bits(v_[i]) == bits(pattern()); }

    bool guardsIntact() const {
        for (size_t i = size_; i < size_ + kGuard; ++i)
            if (!untouched(i)) return false;
        return true;
    }

    // Elements written since the last refill.
    size_t written() const {
        size_t n = 0;
        for (size_t i = 0; i < size_; ++i) n += untouched(i) ? 0 : 1;
        return n;
    }

    const T &operator[](size_t i) const { return v_[i]; }

    void refill() {
        for (T &x : v_) std::memcpy(&x, &pattern(), sizeof(T));
    }

  private:
    static uint64_t bits(const T &x) {
        uint64_t b = 0;
        std::memcpy(&b, &x, sizeof(T));
        return b;
    }

    // A signalling-NaN bit pattern no computation produces.
    static const T &pattern() {
        static const T p = [] {
            T t;
            std::memset(&t, 0, sizeof t);
            if (sizeof(T) == 8) {
                const uint64_t bits = 0x7FF4C0FFEE15DEADull;
                std::memcpy(&t, &bits, 8);
            } else {
                const uint32_t bits = 0x7FA5DEADu;
                std::memcpy(&t, &bits, 4);
            }
            return t;
        }();
        return p;
    }

    size_t size_;
    std::vector<T> v_;
};

// An array of exactly n doubles from the input: each value is a double of
// the encoding; once the input is used up the rest follows a plain ramp.
inline std::vector<double> doubles(Input &in, int32_t n) {
    std::vector<double> v(n > 0 ? static_cast<size_t>(n) : 0);
    for (size_t i = 0; i < v.size(); ++i) v[i] = in.done() ? -60.0 + static_cast<double>(i % 13) : in.f64();
    return v;
}

}  // namespace fuzz

#endif
