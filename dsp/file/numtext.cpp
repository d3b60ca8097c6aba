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

namespace {

// Decimal exponent of the leading non-zero digit of a number text of the
// shape scan_double collects (the exponent saturates far beyond any double).
long leading_exponent(const char *p, const char *end) {
    if (p < end && (*p == '-' || *p == '+')) ++p;
    long whole = 0, zeros = 0;
    bool seen = false;
    for (; p < end && is_digit(*p); ++p) {
        if (seen || *p != '0') {
            seen = true;
            ++whole;
        }
    }
    if (p < end && *p == '.') {
        for (++p; p < end && is_digit(*p); ++p) {
            if (!seen && *p == '0')
                ++zeros;
            else
                seen = true;
        }
    }
    long e = 0;
    if (p < end && *p == 'e') {
        ++p;
        const bool negative = p < end && *p == '-';
        if (p < end && (*p == '-' || *p == '+')) ++p;
        for (; p < end && is_digit(*p); ++p)
            if (e < 100000) e = e * 10 + (*p - '0');
        if (negative) e = -e;
    }
    return (whole > 0 ? whole - 1 : -(zeros + 1)) + e;
}

}  // namespace

bool parse_double(const char *text, std::size_t len, double &out) {
    double v = 0.0;
    const auto r = std::from_chars(text, text + len, v);
    if (r.ptr != text + len) return false;
    if (r.ec == std::errc::result_out_of_range) {
        // Beyond the range of a double: infinity for a large magnitude, zero
        // for a small one, as strtod gives.
        v = leading_exponent(text, text + len) > 0 ? HUGE_VAL : 0.0;
        if (text[0] == '-') v = -v;
    } else if (r.ec != std::errc()) {
        return false;
    }
    out = v;
    return true;
}

}  // namespace file
}  // namespace dsp
