// Per-size FFT tables and their caches.  A cache is a growing array of
// (table, key) entries, grown by one entry per new size from the platform
// heap (not the record hooks).  Nothing is evicted before dsp_free_internal.
#include "dsp/transform/fft_tables.h"

#include <cmath>

#include "dsp/core/complex.h"
#include "dsp/core/scratch.h"

namespace dsp {
namespace {

struct Entry {
    void *table;
    std::size_t key;
};

struct Cache {
    Entry *entries = nullptr;
    std::size_t count = 0;
    std::size_t last = 0;  // entry of the last hit, tried first
};

void *find(Cache &c, std::size_t key) {
    if (c.last < c.count && c.entries[c.last].key == key) return c.entries[c.last].table;
    for (std::size_t i = 0; i < c.count; ++i) {
        if (c.entries[i].key == key) {
            c.last = i;
            return c.entries[i].table;
        }
    }
    return nullptr;
}

// Enters a freshly built table.  When the array cannot grow the old array
// and its tables stay as they were; the new table is released and the
// caller reports failure.
void *enter(Cache &c, void *table, std::size_t key) {
    if (!table) return nullptr;
    const std::size_t bytes = (c.count + 1) * sizeof(Entry);
    Entry *grown = static_cast<Entry *>(c.entries ? raw_realloc(c.entries, bytes) : raw_alloc(bytes));
    if (!grown) {
        raw_free(table);
        return nullptr;
    }
    c.entries = grown;
    c.entries[c.count].table = table;
    c.entries[c.count].key = key;
    ++c.count;
    return table;
}

void clear(Cache &c) {
    for (std::size_t i = 0; i < c.count; ++i) raw_free(c.entries[i].table);
    raw_free(c.entries);
    c.entries = nullptr;
    c.count = 0;
    c.last = 0;
}

// The twiddle tables (key 3n/2), the unpack twiddles (key n) and the
// bit-reversal lists (key m; a swap list and its fixed-point list are
// entered together).
struct Twiddles {
    static constexpr ReleaseStep kStep = ReleaseStep::TwiddleTables;
    Cache tables;
    Cache unpack;
    void init() {}
    void release() {
        clear(tables);
        clear(unpack);
    }
};

struct Bitrev {
    static constexpr ReleaseStep kStep = ReleaseStep::BitrevTables;
    Cache swaps;
    Cache fixed;
    void init() {}
    void release() {
        clear(swaps);
        clear(fixed);
    }
};

// The triple of the angle with cosine c and sine s, its entries stride
// doubles apart.
void put_triple(double *t, double c, double s, std::size_t stride = 1) {
    t[0] = c;
    t[stride] = -c - s;
    t[2 * stride] = s - c;
}

// The triple of pi/4 (cos = sin = sqrt(1/2), entered exactly).
void put_eighth(double *t, std::size_t stride = 1) {
    t[0] = 0.7071067811865476;
    t[stride] = -1.4142135623730951;
    t[2 * stride] = 0.0;
}

double *build_twiddles(std::size_t n) {
    double *t =
        static_cast<double *>(raw_alloc((3 * (n / 2) + laid_doubles(n) + real_laid_doubles(n)) * sizeof(double)));
    if (!t) return nullptr;
    put_triple(t, 1.0, 0.0);
    put_triple(t + 3, 1.0, 0.0);
    const std::size_t n4 = n / 4, n8 = n / 8;
    // Even triples k theta by rotation, each with its mirror pi/2 - k theta.
    if (n8 > 1) {
        rotation_pairs(n8 - 1, 2.0 * kPi / static_cast<double>(n), [t, n4](std::size_t k, double c, double s) {
            put_triple(t + 6 * k, c, s);
            put_triple(t + 6 * (n4 - k), s, c);
        });
    }
    if (n >= 8) put_eighth(t + 6 * n8);
    // Odd triples T(3k theta) from the even ones, by symmetry.  With the
    // stored (c, p, q) of the angle phi': cos = c, cos + sin = -p,
    // cos - sin = -q, so every entry is an exact copy or negation.
    for (std::size_t k = 1; k < n4; ++k) {
        const std::size_t k3 = 3 * k;
        double *dst = t + 6 * k + 3;
        if (k3 < n4) {
            const double *src = t + 6 * k3;
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
        } else if (k3 < n / 2) {  // phi' = pi - 3k theta
            const double *src = t + 6 * (n / 2 - k3);
            dst[0] = -src[0];
            dst[1] = -src[2];
            dst[2] = -src[1];
        } else {  // phi' = 3k theta - pi
            const double *src = t + 6 * (k3 - n / 2);
            dst[0] = -src[0];
            dst[1] = -src[1];
            dst[2] = -src[2];
        }
    }
    // Copies for the small blocks' vector butterflies.
    double *leaf = t + 3 * (n / 2);
    for (std::size_t L = 8; kLaidCopies && L <= kLaidMax && L <= n; L *= 2) {
        double *out = leaf + laid_offset(L);
        for (std::size_t j = 0; j < L / 4; j += 2, out += kLaidPair) {
            const double *a = t + 6 * j * (n / L), *b = t + 6 * (j + 1) * (n / L);
            const double v[kLaidPair] = {a[0], a[0], b[0], b[0], a[2], a[1], b[2], b[1],
                                         a[3], a[3], b[3], b[3], a[5], a[4], b[5], b[4]};
            for (std::size_t i = 0; i < kLaidPair; ++i) out[i] = v[i];
        }
    }
    double *real = leaf + laid_doubles(n);
    for (std::size_t L = 64; kLaidCopies && L <= kRealLaidMax && L <= n; L *= 2) {
        double *out = real + real_laid_offset(L);
        const std::size_t n8 = L / 8;
        for (std::size_t j = 1; j <= n8; ++j) {
            double *g = out + 24 * ((j - 1) / 4) + (j - 1) % 4;
            for (int i = 0; i < 6; ++i) g[4 * i] = j < n8 ? t[6 * j * (n / L) + i] : 0.0;
        }
    }
    return t;
}

// The same rotation pairs as build_twiddles, so the same triples.
double *build_unpack(std::size_t n) {
    const std::size_t n8 = n / 8;
    double *t = static_cast<double *>(raw_alloc(3 * n8 * sizeof(double)));
    if (!t) return nullptr;
    rotation_pairs(n8 - 1, 2.0 * kPi / static_cast<double>(n),
                   [t](std::size_t k, double c, double s) { put_triple(t + real_unpack_at(k), c, s, 4); });
    put_eighth(t + real_unpack_at(n8), 4);
    return t;
}

// Builds both lists of exponent m.  An index is split into a high part a
// and a low part b of h = m/2 bits each (with a middle bit of weight R for
// odd m), so r(a, b) = (rev b, rev a) and the pairs can be listed directly.
bool build_bitrev(int m, int32_t **swaps, int32_t **fixed) {
    const int h = m / 2;
    const std::size_t R = std::size_t(1) << h;
    const std::size_t n = std::size_t(1) << m;
    const bool odd = (m & 1) != 0;
    const std::size_t hi = odd ? 2 * R : R;  // weight of the high part
    int32_t *sw = static_cast<int32_t *>(raw_alloc(n * sizeof(int32_t)));
    int32_t *fx = static_cast<int32_t *>(raw_alloc(2 * (R + 1) * sizeof(int32_t)));
    if (!sw || !fx) {
        raw_free(sw);
        raw_free(fx);
        return false;
    }
    std::size_t w = 0;
    for (std::size_t a = 0; a < R; ++a) {
        const std::size_t ra = rev_bits(a, h);
        for (std::size_t b = a + 1; b < R; ++b) {
            const std::size_t i = a * hi + rev_bits(b, h);
            const std::size_t j = b * hi + ra;
            sw[w++] = static_cast<int32_t>(i);
            sw[w++] = static_cast<int32_t>(j);
            if (odd) {
                sw[w++] = static_cast<int32_t>(i + R);
                sw[w++] = static_cast<int32_t>(j + R);
            }
        }
    }
    sw[w] = 0;
    w = 0;
    for (std::size_t b = 0; b < R; ++b) {
        const std::size_t i = rev_bits(b, h) * hi + b;
        fx[w++] = static_cast<int32_t>(i);
        if (odd) fx[w++] = static_cast<int32_t>(i + R);
    }
    fx[w] = kBitrevEnd;
    *swaps = sw;
    *fixed = fx;
    return true;
}

}  // namespace

bool bitrev_tables(int m, const int32_t **swaps, const int32_t **fixed) {
    if (m < 0 || m > 30) return false;
    const std::size_t key = static_cast<std::size_t>(m);
    Bitrev &b = Scratch<Bitrev>::use();
    int32_t *sw = static_cast<int32_t *>(find(b.swaps, key));
    int32_t *fx = static_cast<int32_t *>(find(b.fixed, key));
    if (!sw || !fx) {
        if (!build_bitrev(m, &sw, &fx)) return false;
        if (!enter(b.swaps, sw, key)) {
            raw_free(fx);
            return false;
        }
        if (!enter(b.fixed, fx, key)) {
            // Keep the two caches in step: drop the swap list just entered.
            --b.swaps.count;
            raw_free(sw);
            return false;
        }
    }
    *swaps = sw;
    *fixed = fx;
    return true;
}

const double *twiddle_table(std::size_t n) {
    if (n < 4 || (n & (n - 1)) != 0) return nullptr;
    const std::size_t key = 3 * (n / 2);
    Cache &c = Scratch<Twiddles>::use().tables;
    if (void *t = find(c, key)) return static_cast<const double *>(t);
    return static_cast<const double *>(enter(c, build_twiddles(n), key));
}

const double *real_unpack_table(std::size_t n) {
    if (n < 32 || (n & (n - 1)) != 0) return nullptr;
    Cache &c = Scratch<Twiddles>::use().unpack;
    if (void *t = find(c, n)) return static_cast<const double *>(t);
    return static_cast<const double *>(enter(c, build_unpack(n), n));
}

}  // namespace dsp
