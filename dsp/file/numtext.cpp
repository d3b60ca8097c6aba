// Number text of the vector files, through std::to_chars/std::from_chars so
// that neither the locale nor scanf's extensions (hexadecimal floats) play
// a part.
#include "dsp/file/numtext.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace dsp {
namespace file {

namespace {

bool same_bits(double a, double b) {
    if (std::isnan(a)) return std::isnan(b);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::size_t general(char *buf, double v, int precision) {
    const auto r = std::to_chars(buf, buf + kNumberText - 1, v, std::chars_format::general, precision);
    *r.ptr = '\0';
    return static_cast<std::size_t>(r.ptr - buf);
}

}  // namespace

std::size_t format_exact(char *buf, double v) {
    const std::size_t n = general(buf, v, 16);
    double back = 0.0;
    const auto r = std::from_chars(buf, buf + n, back);
    if (r.ec == std::errc() && same_bits(back, v)) return n;
    return general(buf, v, 17);
}

std::size_t format_display(char *buf, double v) {
    const double a = std::fabs(v);
    if (a >= 9999.0 && a <= 999999999.0) {
        const auto r = std::to_chars(buf, buf + kNumberText - 1, v, std::chars_format::fixed, 0);
        *r.ptr = '\0';
        return static_cast<std::size_t>(r.ptr - buf);
    }
    return general(buf, v, 4);
}

bool parse_double(const char *text, std::size_t len, bool exp_negative, double &out) {
    double v = 0.0;
    const auto r = std::from_chars(text, text + len, v);
    if (r.ptr != text + len) return false;
    if (r.ec == std::errc::result_out_of_range) {
        // Beyond the range of a double: infinity for a large magnitude, zero
        // for a small one, as strtod gives.
        const bool negative = len > 0 && text[0] == '-';
        v = exp_negative ? 0.0 : HUGE_VAL;
        if (negative) v = -v;
    } else if (r.ec != std::errc()) {
        return false;
    }
    out = v;
    return true;
}

}  // namespace file
}  // namespace dsp
