// Vector files: the binary form (three header variants in either byte
// order), the self-describing text form and the one-line display form.
// Files are outside input: the reader checks every count, grows storage only
// as values actually arrive, and leaves the record consistent on failure.
#include <cstdio>
#include <cstring>

#include "dsp/core/internal.h"
#include "dsp/file/numtext.h"

namespace {

using dsp::file::is_space;

constexpr uint32_t kMagicTyped = 0xEB0330BEu;   // with a type word
constexpr uint32_t kMagicDouble = 0xEB0110BEu;  // no type word, 8-byte values
constexpr uint32_t kMagicFloat = 0xEB0220BEu;   // no type word, 4-byte values
constexpr uint32_t kTypeWord = 0x00000408u;

const char kBanner[] = "#DSP ASCII data from libdsp package";
const char kKeyPoints[] = "#DSP points =";
const char kKeyComplex[] = "#DSP complex =";
const char kKeyType[] = "#DSP type =";
const char kKeyDelta[] = "#DSP delta =";

// Values per first storage step of a growing read; later steps double.
constexpr int64_t kFirstStep = 1024;
// Longest '#' line kept; the rest of a longer one is consumed.
constexpr int kLineMax = 255;

uint32_t swap32(uint32_t v) { return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24); }

uint64_t swap64(uint64_t v) {
    return (static_cast<uint64_t>(swap32(static_cast<uint32_t>(v))) << 32) | swap32(static_cast<uint32_t>(v >> 32));
}

// ---- Sources --------------------------------------------------------------

// The stream guarantees one character of push-back; a second one, pushed
// back before it, waits in held (a read always takes it before it ends).
struct StreamSrc {
    FILE *f;
    int held = EOF;
    int get() {
        const int c = held;
        held = EOF;
        return c != EOF ? c : std::fgetc(f);
    }
    void unget(int c) {
        if (c != EOF) std::ungetc(c, f);
    }
    void unget_before(int c) { held = c; }
};

struct LineSrc {
    const char *p, *end;
    int get() { return p < end ? static_cast<unsigned char>(*p++) : EOF; }
    void unget(int c) {
        if (c != EOF) --p;
    }
    void unget_before(int c) { unget(c); }
};

// ---- Growing the record -------------------------------------------------

// Makes room for at least want doubles in a record being filled (real
// shape, have doubles kept): the capacity doubles from kFirstStep, capped at
// limit.  false on allocation failure (the record is then empty).
bool room_for(dsp_vec *v, int64_t have, int64_t want, int64_t limit) {
    if (want <= v->capacity) return true;
    int64_t cap = 2 * static_cast<int64_t>(v->capacity > 0 ? v->capacity : 0);
    if (cap < kFirstStep) cap = kFirstStep;
    if (cap < want) cap = want;
    if (cap > limit) cap = limit;
    const int32_t cplx = v->complex;
    v->complex = 0;
    v->points = static_cast<int32_t>(cap);
    const bool ok = dsp_realloc(v, static_cast<int32_t>(have), 0) == 0;
    v->complex = cplx;
    return ok;
}

// Shape after a read that stopped: the complete samples among have doubles.
void settle(dsp_vec *v, int64_t have, int32_t cplx) {
    if (v->capacity <= 0) have = 0;  // storage lost to a failed growth
    v->complex = cplx;
    v->points = static_cast<int32_t>(cplx ? have / 2 : have);
}

// ---- Binary reading -----------------------------------------------------

struct Variant {
    bool swap, typed;
    int size;
};

bool variant_of(uint32_t magic, Variant &var) {
    const uint32_t known[3] = {kMagicTyped, kMagicDouble, kMagicFloat};
    for (int i = 0; i < 3; ++i) {
        for (int s = 0; s < 2; ++s) {
            if (magic == (s ? swap32(known[i]) : known[i])) {
                var.swap = s != 0;
                var.typed = i == 0;
                var.size = i == 2 ? 4 : 8;
                return true;
            }
        }
    }
    return false;
}

inline uint32_t swapped(uint32_t v) { return swap32(v); }
inline uint64_t swapped(uint64_t v) { return swap64(v); }

// One header field of 4 or 8 bytes, byte-reversed when the file's order is
// opposite.
template <class Word>
bool read_word(FILE *f, bool swap, Word &out) {
    unsigned char b[sizeof(Word)];
    if (std::fread(b, 1, sizeof b, f) != sizeof b) return false;
    std::memcpy(&out, b, sizeof b);
    if (swap) out = swapped(out);
    return true;
}

double as_float(uint32_t bits) {
    float x;
    std::memcpy(&x, &bits, 4);
    return x;
}

double as_double(uint64_t bits) {
    double x;
    std::memcpy(&x, &bits, 8);
    return x;
}

// Reads a piece of count values of the variant's size into to[], widening or
// byte-reversing them; returns the number of whole values read.
std::size_t read_values(FILE *f, const Variant &var, double *to, std::size_t count) {
    if (var.size == 8) {
        const std::size_t got = std::fread(to, 8, count, f);
        if (var.swap) {
            for (std::size_t i = 0; i < got; ++i) {
                uint64_t b;
                std::memcpy(&b, to + i, 8);
                to[i] = as_double(swap64(b));
            }
        }
        return got;
    }
    uint32_t raw[512];
    std::size_t done = 0;
    while (done < count) {
        const std::size_t want = count - done < 512 ? count - done : 512;
        const std::size_t got = std::fread(raw, 4, want, f);
        for (std::size_t i = 0; i < got; ++i) to[done + i] = as_float(var.swap ? swap32(raw[i]) : raw[i]);
        done += got;
        if (got < want) break;
    }
    return done;
}

int32_t read_binary(dsp_vec *v, FILE *f) {
    uint32_t magic, word, points, cplx;
    Variant var;
    if (!read_word(f, false, magic) || !variant_of(magic, var)) return -1;
    if (var.typed) {
        if (!read_word(f, var.swap, word)) return -1;
        var.size = static_cast<int>(word & 0xFFu);
        if (var.size != 8 && var.size != 4) return -1;
    }
    if (!read_word(f, var.swap, points) || !read_word(f, var.swap, cplx)) return -1;
    double delta;
    if (var.size == 8) {
        uint64_t b;
        if (!read_word(f, var.swap, b)) return -1;
        delta = as_double(b);
    } else {
        uint32_t b;
        if (!read_word(f, var.swap, b)) return -1;
        delta = as_float(b);
    }
    const int32_t count = static_cast<int32_t>(points) > 0 ? static_cast<int32_t>(points) : 0;
    const int32_t flag = cplx != 0 ? 1 : 0;
    // Checked against the signed 32-bit count only: storage follows the
    // values that arrive, so a platform limit shows only if they really do.
    const int64_t total = static_cast<int64_t>(count) * (flag ? 2 : 1);
    if (total > INT32_MAX) return -1;
    v->delta = delta;
    v->complex = flag;
    int64_t have = 0;
    while (have < total) {
        if (!room_for(v, have, have + 1, total)) {
            settle(v, 0, flag);
            return -1;
        }
        const int64_t room = v->capacity < total ? v->capacity : total;
        const std::size_t piece = static_cast<std::size_t>(room - have);
        const std::size_t got = read_values(f, var, v->data + have, piece);
        have += static_cast<int64_t>(got);
        if (got < piece) {
            settle(v, have, flag);
            return -1;
        }
    }
    settle(v, total, flag);
    return 1;
}

// ---- Text reading ---------------------------------------------------------

// After key (a space in it matching any run of white space, none included)
// at the start of line, or null.
const char *after_key(const char *line, const char *end, const char *key) {
    const char *p = line;
    for (const char *k = key; *k; ++k) {
        if (*k == ' ') {
            while (p < end && is_space(static_cast<unsigned char>(*p))) ++p;
        } else if (p < end && *p == *k) {
            ++p;
        } else {
            return nullptr;
        }
    }
    return p;
}

struct TextState {
    int64_t declared = -1;  // declared point count, -1 for none
    int32_t cplx = 0;
    int64_t values = 0;
    bool keyed = false;  // a key was applied: a vector, even without values
    bool complete() const { return declared >= 0 && values >= declared * (cplx ? 2 : 1); }
};

// Applies a '#' line's key, if any.  false for a declared count beyond the
// signed 32-bit range.
bool apply_keys(const char *line, const char *end, dsp_vec *v, TextState &st) {
    const char *p;
    int64_t n;
    bool too_big = false;
    if ((p = after_key(line, end, kKeyPoints))) {
        LineSrc s{p, end};
        if (dsp::file::scan_integer(s, n, too_big)) {
            if (n > INT32_MAX) return false;
            st.declared = n < 0 ? 0 : n;
            st.keyed = true;
        }
    } else if ((p = after_key(line, end, kKeyComplex))) {
        LineSrc s{p, end};
        if (dsp::file::scan_integer(s, n, too_big)) {
            st.cplx = n != 0 ? 1 : 0;
            st.keyed = true;
        }
    } else if ((p = after_key(line, end, kKeyDelta))) {
        LineSrc s{p, end};
        while (s.p < s.end && is_space(static_cast<unsigned char>(*s.p))) ++s.p;
        double d;
        bool negative;
        if (dsp::file::scan_double(s, d, negative)) {
            v->delta = d;
            st.keyed = true;
        }
    }
    return true;
}

// The rest of a '#' line (the '#' already read) into line; returns its
// length without the line feed and a carriage return before it.
int read_line(StreamSrc &in, char (&line)[kLineMax + 1]) {
    int len = 0;
    line[len++] = '#';
    int c;
    while ((c = in.get()) != EOF && c != '\n') {
        if (len < kLineMax) line[len++] = static_cast<char>(c);
    }
    if (c == '\n' && len > 1 && line[len - 1] == '\r') --len;
    line[len] = '\0';
    return len;
}

// A number, or the 0x hexadecimal integer form; false when neither stands
// at the stream.
bool read_value(StreamSrc &in, double &out) {
    bool negative = false;
    if (!dsp::file::scan_double(in, out, negative)) return false;
    if (out != 0.0) return true;
    const int c = in.get();
    if (c != 'x') {
        in.unget(c);
        return true;
    }
    uint64_t v = 0;
    int digits = 0;
    for (int d = in.get();; d = in.get()) {
        const int l = dsp::file::lower(d);
        int h;
        if (dsp::file::is_digit(d))
            h = d - '0';
        else if (l >= 'a' && l <= 'f')
            h = l - 'a' + 10;
        else {
            in.unget(d);
            break;
        }
        ++digits;
        // Saturates at 32 bits, as a 32-bit long would.
        v = v * 16 + static_cast<unsigned>(h);
        if (v > 0xFFFFFFFFu) v = 0xFFFFFFFFu;
    }
    if (digits == 0) return false;
    // Negated in 32 bits too: -0x80000000 is INT32_MIN, not 2^31.
    const uint32_t u = static_cast<uint32_t>(v);
    out = static_cast<double>(static_cast<int32_t>(negative ? 0u - u : u));
    return true;
}

int32_t read_text(dsp_vec *v, StreamSrc &in) {
    TextState st;
    v->delta = 1.0;
    v->complex = 0;
    char line[kLineMax + 1];
    for (;;) {
        int c = in.get();
        while (is_space(c)) c = in.get();
        if (c == EOF) break;
        if (c == '#') {
            const int len = read_line(in, line);
            // The banner of the next vector ends this one (a banner is a
            // comment, so consuming it loses nothing).
            if (std::strcmp(line, kBanner) == 0 && (st.declared >= 0 || st.values > 0)) break;
            if (!apply_keys(line, line + len, v, st)) {
                settle(v, st.values, st.cplx);
                return -1;
            }
            continue;
        }
        // The rest of the stream belongs to the next read once the declared
        // count is complete (a count of 0, or one declared after the values).
        if (st.complete()) {
            in.unget(c);
            break;
        }
        in.unget(c);
        double x;
        if (st.values >= INT32_MAX || !read_value(in, x) || !room_for(v, st.values, st.values + 1, INT32_MAX)) {
            settle(v, st.values, st.cplx);
            return -1;
        }
        v->data[st.values++] = x;
        // Done as soon as the last declared value is in: the key lines after
        // it are the next vector's.  (A '#' still held after "1." is read
        // here first: it cannot go back to the stream.)
        if (st.complete() && in.held == EOF) break;
    }
    if (std::ferror(in.f)) {
        settle(v, st.values, st.cplx);
        return -1;
    }
    // Only comments up to the end (say after the last vector of a file):
    // nothing is left to read.
    if (!st.keyed && st.values == 0) {
        settle(v, 0, 0);
        return 0;
    }
    // A complex vector with an odd number of values gets an imaginary 0.
    if (st.cplx && st.values % 2 != 0) {
        if (!room_for(v, st.values, st.values + 1, INT32_MAX)) {
            settle(v, 0, st.cplx);
            return -1;
        }
        v->data[st.values++] = 0.0;
    }
    settle(v, st.values, st.cplx);
    if (st.declared >= 0 && v->points != st.declared) return -1;
    return 1;
}

// ---- Writing ----------------------------------------------------------------

// Buffered text output that remembers a failed write.
struct Out {
    explicit Out(FILE *stream) : f(stream) {}
    FILE *f;
    bool bad = false;
    std::size_t len = 0;
    char buf[4096];
    void flush() {
        if (len > 0 && std::fwrite(buf, 1, len, f) != len) bad = true;
        len = 0;
    }
    void put(const char *s, std::size_t n) {
        if (len + n > sizeof buf) flush();
        std::memcpy(buf + len, s, n);  // pieces are short: one number or key
        len += n;
    }
    void put(const char *s) { put(s, std::strlen(s)); }
    void put(char c) { put(&c, 1); }
    void number(double x) {
        char t[dsp::file::kNumberText];
        put(t, dsp::file::format_exact(t, x));
    }
    void display(double x) {
        char t[dsp::file::kNumberText];
        put(t, dsp::file::format_display(t, x));
    }
    void integer(int64_t x) {
        char t[24];
        const int n = std::snprintf(t, sizeof t, "%lld", static_cast<long long>(x));
        put(t, static_cast<std::size_t>(n));
    }
    int32_t finish() {
        flush();
        return bad || std::ferror(f) ? -1 : 0;
    }
};

int32_t write_binary(const dsp_vec *v, FILE *f, bool header, bool samples) {
    const int32_t count = dsp::count_of(v);
    const int32_t flag = v->complex ? 1 : 0;
    if (header) {
        unsigned char h[24];
        const uint32_t words[4] = {kMagicTyped, kTypeWord, static_cast<uint32_t>(count), static_cast<uint32_t>(flag)};
        std::memcpy(h, words, 16);
        std::memcpy(h + 16, &v->delta, 8);
        if (std::fwrite(h, 1, 24, f) != 24) return -1;
    }
    const std::size_t n = static_cast<std::size_t>(count) * (flag ? 2 : 1);
    if (samples && n > 0 && std::fwrite(v->data, 8, n, f) != n) return -1;
    return 0;
}

int32_t write_text(const dsp_vec *v, FILE *f, bool header, bool samples) {
    Out o(f);
    const int32_t count = dsp::count_of(v);
    if (header) {
        o.put(kBanner);
        o.put('\n');
        const struct {
            const char *key;
            int64_t value;
        } lines[3] = {{kKeyPoints, count}, {kKeyComplex, v->complex ? 1 : 0}, {kKeyType, 8}};
        for (const auto &l : lines) {
            o.put(l.key);
            o.put(' ');
            o.integer(l.value);
            o.put('\n');
        }
        o.put(kKeyDelta);
        o.put(' ');
        o.number(v->delta);
        o.put('\n');
    }
    if (samples) {
        for (int32_t i = 0; i < count; ++i) {
            if (v->complex) {
                o.number(v->data[2 * i]);
                o.put(' ');
                o.number(v->data[2 * i + 1]);
            } else {
                o.number(v->data[i]);
            }
            o.put('\n');
        }
    }
    return o.finish();
}

int32_t write_display(const dsp_vec *v, FILE *f, bool header, bool samples) {
    constexpr int32_t kShown = 32;
    Out o(f);
    const int32_t count = dsp::count_of(v);
    if (header) {
        o.put('[');
        o.display(count);
        o.put('/');
        o.display(v->delta);
        o.put(']');
        if (count > 0) o.put(' ');
    }
    if (samples) {
        const int32_t shown = count < kShown ? count : kShown;
        for (int32_t i = 0; i < shown; ++i) {
            if (i > 0) o.put(' ');
            if (v->complex) {
                o.display(v->data[2 * i]);
                o.put(',');
                o.display(v->data[2 * i + 1]);
            } else {
                o.display(v->data[i]);
            }
        }
        if (count > kShown) o.put(" ...");
        o.put('\n');
    }
    return o.finish();
}

}  // namespace

extern "C" {

DSP_API FILE *dspf_fopen(const char *name, const char *mode) {
    if (!name || !mode) return nullptr;
    if (std::strcmp(name, "-") == 0) {
        if (mode[0] == 'r') return stdin;
        if (mode[0] == 'w') return stdout;
        return nullptr;
    }
    return std::fopen(name, mode);
}

DSP_API int32_t dspf_fclose(FILE *f) {
    if (!f) return -1;
    if (f == stdin || f == stdout) return 0;
    return std::fclose(f);
}

DSP_API int32_t dspf_fread(dsp_vec *v, FILE *f) {
    if (!v || !f) return -1;
    v->points = 0;
    StreamSrc in{f};
    // White space first, so that the line feed after a text vector does not
    // read as one more, empty vector.
    int c = in.get();
    while (is_space(c)) c = in.get();
    if (c == EOF) return std::ferror(f) ? -1 : 0;
    if (std::ungetc(c, f) == EOF) return -1;
    if (c == 0xEB || c == 0xBE) return read_binary(v, f);
    return read_text(v, in);
}

DSP_API int32_t dspf_fwrite2(const dsp_vec *v, FILE *f, int32_t options) {
    if (!dsp::readable(v) || !f) return -1;
    const bool header = (options & DSP_FILE_NO_HEADER) == 0;
    const bool samples = (options & DSP_FILE_NO_SAMPLES) == 0;
    switch (options & DSP_FILE_FORM_MASK) {
        case DSP_FILE_BINARY:
            return write_binary(v, f, header, samples);
        case DSP_FILE_TEXT:
            return write_text(v, f, header, samples);
        case DSP_FILE_DISPLAY:
            return write_display(v, f, header, samples);
        default:
            return -1;
    }
}

DSP_API int32_t dspf_fwrite(const dsp_vec *v, FILE *f) { return dspf_fwrite2(v, f, DSP_FILE_BINARY); }

DSP_API int32_t dspf_fwrite_ascii(const dsp_vec *v, FILE *f) { return dspf_fwrite2(v, f, DSP_FILE_TEXT); }

}  // extern "C"
