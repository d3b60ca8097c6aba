// Locale-independent number text for the vector files: writing doubles that
// read back bit for bit, and scanning numbers from a character source with
// one character of push-back (a stream or a line already read).
#ifndef DSP_FILE_NUMTEXT_H
#define DSP_FILE_NUMTEXT_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dsp {
namespace file {

// Room for any number this code writes, with its terminator.
constexpr std::size_t kNumberText = 40;

// v with 16 significant digits ("%.16g"), or 17 where 16 would not read
// back to the same double.  Returns the length written (no terminator).
std::size_t format_exact(char *buf, double v);
// v as "%.0f" when 9999 <= |v| <= 999999999, else as "%.4g".
std::size_t format_display(char *buf, double v);

// Longest number text accepted; a longer one is a format error.
constexpr int kMaxNumber = 400;

// A character source: int get() (EOF at the end), void unget(int c), and
// void unget_before(int c) for a character read just before the one last
// pushed back (a second character of push-back).
//
// Reads a decimal floating-point number the way scanf's %lg does, without
// hexadecimal floats: [sign] digits [. digits] [e|E [sign] digits], or
// inf, infinity, nan, nan(...) in any case; also the instrument runtime's
// "1.#INF", "1.#IND", "1.#QNAN" and "1.#SNAN" (with sign and trailing
// digits).  A value too large for a double
// reads as infinity and one too small as zero.  negative tells whether the
// text began with '-'.  False when no number stands at the source (some
// characters may have been consumed).
template <class Src>
bool scan_double(Src &s, double &out, bool &negative);

// Decimal integer with optional sign after optional white space, like %ld;
// too_big is set when it lies outside the 64-bit range.  False without digits.
template <class Src>
bool scan_integer(Src &s, int64_t &out, bool &too_big);

// Parses the collected text (already checked for shape); see scan_double.
bool parse_double(const char *text, std::size_t len, double &out);

inline bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
inline bool is_digit(int c) { return c >= '0' && c <= '9'; }
inline int lower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

template <class Src>
bool scan_double(Src &s, double &out, bool &negative) {
    char buf[kMaxNumber + 1];
    int len = 0;
    auto keep = [&](int c) {
        if (len >= kMaxNumber) return false;
        buf[len++] = static_cast<char>(c);
        return true;
    };
    int c = s.get();
    negative = c == '-';
    if (c == '-' || c == '+') {
        if (c == '-') keep(c);
        c = s.get();
    }
    if (lower(c) == 'i' || lower(c) == 'n') {
        // inf, infinity, nan and nan(chars): letters up to the first other
        // character, which is pushed back.
        char word[9];
        int n = 0;
        while (n < 8 && lower(c) >= 'a' && lower(c) <= 'z') {
            word[n++] = static_cast<char>(lower(c));
            c = s.get();
        }
        word[n] = '\0';
        const bool inf = (n == 3 && word[0] == 'i' && word[1] == 'n' && word[2] == 'f') ||
                         (n == 8 && std::memcmp(word, "infinity", 8) == 0);
        const bool nan = n == 3 && word[0] == 'n' && word[1] == 'a' && word[2] == 'n';
        if (!inf && !nan) return false;
        if (nan && c == '(') {
            do {
                c = s.get();
            } while (is_digit(c) || (lower(c) >= 'a' && lower(c) <= 'z') || c == '_');
            if (c != ')') return false;
            c = s.get();
        }
        s.unget(c);
        const double v = inf ? HUGE_VAL : std::nan("");
        out = negative ? -v : v;
        return true;
    }
    int digits = 0;
    while (is_digit(c)) {
        if (!keep(c)) return false;
        ++digits;
        c = s.get();
    }
    if (c == '.') {
        if (!keep(c)) return false;
        c = s.get();
        while (is_digit(c)) {
            if (!keep(c)) return false;
            ++digits;
            c = s.get();
        }
    }
    if (digits == 0) return false;
    if (c == '#' && len == (negative ? 3 : 2) && buf[len - 2] == '1' && buf[len - 1] == '.') {
        // "1.#" is the start of a special value when a capital I, Q or S
        // follows; otherwise it is the number 1 before a '#' line.
        const int w = s.get();
        if (w != 'I' && w != 'Q' && w != 'S') {
            s.unget(w);
            s.unget_before(c);
            return parse_double(buf, static_cast<std::size_t>(len), out);
        }
        char word[5];
        int n = 0;
        for (c = w; n < 4 && c >= 'A' && c <= 'Z'; c = s.get()) word[n++] = static_cast<char>(c);
        word[n] = '\0';
        while (is_digit(c)) c = s.get();
        s.unget(c);
        const bool inf = std::strcmp(word, "INF") == 0;
        if (!inf && std::strcmp(word, "IND") != 0 && std::strcmp(word, "QNAN") != 0 && std::strcmp(word, "SNAN") != 0)
            return false;
        const double v = inf ? HUGE_VAL : std::nan("");
        out = negative ? -v : v;
        return true;
    }
    if (c == 'e' || c == 'E') {
        if (!keep('e')) return false;
        c = s.get();
        if (c == '-' || c == '+') {
            if (!keep(c)) return false;
            c = s.get();
        }
        if (!is_digit(c)) return false;  // "1e" or "1e+" without digits
        while (is_digit(c)) {
            if (!keep(c)) return false;
            c = s.get();
        }
    }
    s.unget(c);
    return parse_double(buf, static_cast<std::size_t>(len), out);
}

template <class Src>
bool scan_integer(Src &s, int64_t &out, bool &too_big) {
    int c = s.get();
    while (is_space(c)) c = s.get();
    const bool negative = c == '-';
    if (c == '-' || c == '+') c = s.get();
    if (!is_digit(c)) return false;
    uint64_t v = 0;
    too_big = false;
    while (is_digit(c)) {
        const unsigned d = static_cast<unsigned>(c - '0');
        if (v > (UINT64_MAX - d) / 10) too_big = true;
        if (!too_big) v = v * 10 + d;
        c = s.get();
    }
    s.unget(c);
    if (v > static_cast<uint64_t>(INT64_MAX)) too_big = true;
    out =
        too_big ? (negative ? INT64_MIN : INT64_MAX) : (negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v));
    return true;
}

}  // namespace file
}  // namespace dsp

#endif
