// Buffer scaling and linear mapping onto integer or floating-point ranges.
#include <cstdint>

#include "dsp/verira.h"
#include "platform/fpscr.h"

namespace {

// Truncation toward zero with saturation at the int32 limits; NaN gives 0.
// (Clamping first gives the same integers and lets the loops vectorise.)
int32_t saturate_i32(double x) {
    const double c = x < -2147483648.0 ? -2147483648.0 : (x > 2147483647.0 ? 2147483647.0 : x);
    return x == x ? static_cast<int32_t>(c) : 0;
}

// One element at a time.
template <typename Op>
void each(int32_t count, Op op) {
    for (int32_t i = 0; i < count; ++i) op(i);
}

// The short-vector schedule: the first count mod Block elements one at a
// time, the rest in fixed blocks the compiler can vectorise.  Each element
// goes through the same operation as in each(), so the results are equal
// bit for bit.  The block length of the original vector mode is not set in
// the control word (compiled code must run with it at 0), but the field is
// left at 0 afterwards as that mode did, for any positive count.
template <int Block, typename Op>
void blocked(int32_t count, Op op) {
    if (count <= 0) return;
    const int32_t head = count % Block;
    for (int32_t i = 0; i < head; ++i) op(i);
    for (int32_t i = head; i < count; i += Block)
        for (int32_t j = 0; j < Block; ++j) op(i + j);
    plat::fpscr_clear_vector_length();
}

template <typename T>
struct Mul {
    T f;
    T *b;
    void operator()(int32_t i) const { b[i] *= f; }
};

template <typename T>
struct ToInt {
    const T *src;
    T low, s, out_low;
    int32_t *dst;
    void operator()(int32_t i) const {
        const T v = (src[i] - low) * s + out_low;
        dst[i] = saturate_i32(static_cast<double>(v));
    }
};

template <typename T>
ToInt<T> to_int(const T *src, T low, T high, int32_t *dst, int32_t out_low, int32_t out_high) {
    const T s = (static_cast<T>(out_high) - static_cast<T>(out_low)) / (high - low);
    return ToInt<T>{src, low, s, static_cast<T>(out_low), dst};
}

}  // namespace

extern "C" {

DSP_API void vfpsbMul1(float factor, float *buffer, int32_t count) {
    if (buffer) each(count, Mul<float>{factor, buffer});
}

DSP_API void vfpsbMul2(float factor, float *buffer, int32_t count) {
    if (buffer) blocked<16>(count, Mul<float>{factor, buffer});
}

DSP_API void vfpdbMul1(double factor, double *buffer, int32_t count) {
    if (buffer) each(count, Mul<double>{factor, buffer});
}

DSP_API void vfpdbMul2(double factor, double *buffer, int32_t count) {
    if (buffer) blocked<8>(count, Mul<double>{factor, buffer});
}

DSP_API void vfpsb_ScaleToInt(const float *src, int32_t count, float low, float high, int32_t *dst, int32_t out_low,
                              int32_t out_high) {
    if (src && dst && count > 0) each(count, to_int(src, low, high, dst, out_low, out_high));
}

DSP_API void vfpsb_ScaleToInt2(const float *src, int32_t count, float low, float high, int32_t *dst, int32_t out_low,
                               int32_t out_high) {
    if (src && dst && count > 0) blocked<16>(count, to_int(src, low, high, dst, out_low, out_high));
}

DSP_API void vfpdb_ScaleToInt(const double *src, int32_t count, double low, double high, int32_t *dst, int32_t out_low,
                              int32_t out_high) {
    if (src && dst && count > 0) each(count, to_int(src, low, high, dst, out_low, out_high));
}

DSP_API void vfpdb_ScaleToInt2(const double *src, int32_t count, double low, double high, int32_t *dst, int32_t out_low,
                               int32_t out_high) {
    if (src && dst && count > 0) blocked<8>(count, to_int(src, low, high, dst, out_low, out_high));
}

DSP_API void vfpdb_ScaleToFP(const double *src, int32_t count, double low, double high, double *dst, double out_low,
                             double out_high) {
    if (!src || !dst || count <= 0) return;
    const double s = (out_high - out_low) / (high - low);
    each(count, [&](int32_t i) { dst[i] = (src[i] - low) * s + out_low; });
}

}  // extern "C"
