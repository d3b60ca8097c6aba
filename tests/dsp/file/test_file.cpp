// Vector files: exact bytes and text of the written forms, bit-exact round
// trips, every binary header variant forged byte by byte, and malformed input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "dsp/verira.h"
#include "support/vec_util.h"

namespace {

using vt::Vec;

// What dspf_fwrite2 writes, as bytes.
std::string written(const dsp_vec *v, int32_t options, int32_t *rc = nullptr) {
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    const int32_t r = dspf_fwrite2(v, f, options);
    if (rc) *rc = r;
    // The stream has to be closed before buf and len are used: open_memstream brings them up to
    // date only on a flush or close. Passing the length explicitly keeps the zero bytes of the
    // binary form, which would otherwise end the string early.
    std::fclose(f);
    std::string s(buf, len);
    // The buffer comes from malloc and belongs to the caller once the stream is closed.
    std::free(buf);
    return s;
}

// A read stream over bytes (kept alive by the caller).
struct Reader {
    // The stream reads straight out of this string, so the string must neither change nor move
    // while f is open. Keep a Reader where it was built; a copy would share f and close it a
    // second time.
    std::string bytes;
    FILE *f;
    explicit Reader(std::string b) : bytes(std::move(b)) {
        if (bytes.empty()) bytes.push_back(' ');  // fmemopen wants a size; white space reads as nothing
        f = fmemopen(&bytes[0], bytes.size(), "rb");
    }
    // The destructor body runs before the members go, so the stream is closed while its buffer
    // still exists.
    ~Reader() { std::fclose(f); }
    // Returns 1 for a vector read, 0 at the end of the data and -1 on failure; the tests call it
    // repeatedly to walk through a stream.
    int32_t read(dsp_vec *v) { return dspf_fread(v, f); }
};

// Compares shape, delta and stored doubles by their bits, so 0.0 and -0.0 differ. Two NaN samples
// match whatever their payload, because the text form has no place for one. Capacity is left out,
// as it is not part of the file.
bool same_bits(const dsp_vec *a, const dsp_vec *b) {
    if (a->points != b->points || a->complex != b->complex) return false;
    if (std::memcmp(&a->delta, &b->delta, 8) != 0) return false;
    // A complex sample takes two adjacent doubles, so 3 complex points mean 6 comparisons.
    const size_t n = static_cast<size_t>(a->points) * (a->complex ? 2 : 1);
    for (size_t i = 0; i < n; ++i) {
        if (std::isnan(a->data[i]) && std::isnan(b->data[i])) continue;
        if (std::memcmp(a->data + i, b->data + i, 8) != 0) return false;
    }
    return true;
}

// Takes int because values above 0x7F in a braced list of char would be a narrowing error where
// char is signed.
std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s.push_back(static_cast<char>(c));
    return s;
}

// ---- The written forms ------------------------------------------------------

TEST(FileWrite, BinaryExampleIsFortyBytes) {
    Vec v;
    vt::set_real(v, {1, 2}, 0.5);
    // Four 32-bit words (magic, type, points, complex flag), then delta and the two samples as
    // doubles: 4 * 4 + 8 + 2 * 8 = 40 bytes, in the order forge() uses below.
    const std::string expect =
        bytes({0xBE, 0x30, 0x03, 0xEB, 0x08, 0x04, 0, 0, 2, 0, 0,    0,    0, 0, 0, 0, 0, 0, 0, 0,
               0,    0,    0xE0, 0x3F, 0,    0,    0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0x40});
    // Starts at a value other than the expected 0, so the check below proves that the result was
    // really stored.
    int32_t rc = -2;
    EXPECT_EQ(written(v, 0, &rc), expect);
    EXPECT_EQ(rc, 0);
    Reader r(expect);
    Vec back;
    ASSERT_EQ(r.read(back), 1);
    EXPECT_TRUE(same_bits(v, back));
    // At the end of the data the read also empties the record instead of leaving the previous
    // vector in it.
    EXPECT_EQ(r.read(back), 0);
    EXPECT_EQ(back->points, 0);
}

TEST(FileWrite, TextAndDisplayForms) {
    Vec v;
    vt::set_real(v, {1, 2}, 0.5);
    EXPECT_EQ(written(v, 1),
              "#DSP ASCII data from libdsp package\n#DSP points = 2\n#DSP complex = 0\n"
              "#DSP type = 8\n#DSP delta = 0.5\n1\n2\n");
    // The low bits pick the form; adding 0x100 drops the header and 0x200 drops the samples. The
    // display form below obeys the same two bits.
    EXPECT_EQ(written(v, 0x101), "1\n2\n");
    EXPECT_EQ(written(v, 0x201),
              "#DSP ASCII data from libdsp package\n#DSP points = 2\n#DSP complex = 0\n"
              "#DSP type = 8\n#DSP delta = 0.5\n");

    vt::set_cplx(v, {{1, 2}, {-3.5, 0}}, 0.5);
    const std::string text = written(v, 1);
    EXPECT_NE(text.find("#DSP complex = 1\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 11), "1 2\n-3.5 0\n");
    // The display prefix is [points/delta], and the two parts of a complex sample are joined by a
    // comma instead of the space used in the text form.
    EXPECT_EQ(written(v, 2), "[2/0.5] 1,2 -3.5,0\n");

    vt::set_real(v, {1.5, -2, 12345, 1e10}, 0.25);
    EXPECT_EQ(written(v, 2), "[4/0.25] 1.5 -2 12345 1e+10\n");
    EXPECT_EQ(written(v, 0x102), "1.5 -2 12345 1e+10\n");

    std::vector<double> forty(40);
    for (int i = 0; i < 40; ++i) forty[i] = i;
    vt::set_real(v, forty);
    std::string line = "[40/1]";
    // The display stops after 32 samples: of these forty it shows 0 to 31, and the ellipsis stands
    // for the other eight.
    for (int i = 0; i < 32; ++i) line += " " + std::to_string(i);
    EXPECT_EQ(written(v, 2), line + " ...\n");
    EXPECT_EQ(written(v, 0x202), "[40/1] ");

    vt::set_real(v, {});
    EXPECT_EQ(written(v, 2), "[0/1]\n");
    // Display rounding depends on the magnitude: 0.000123456 keeps four significant digits,
    // 123456.7 becomes a whole number, and the tie 9998.5 goes to the even 9998. Whole numbers
    // give way to the exponent form between -999999999 and -1e9.
    vt::set_real(v, {123456.7, 0.000123456, -999999999, -1e9, 9998.5});
    EXPECT_EQ(written(v, 0x102), "123457 0.0001235 -999999999 -1e+09 9998\n");
}

TEST(FileWrite, SixteenDigitsOrSeventeenWhenNeeded) {
    Vec v;
    // Sixteen digits suffice when they read back as the same double, as for 1/3. For 0.1 + 0.2
    // they would read back as 0.3, one of its neighbours, so a seventeenth digit is written.
    vt::set_real(v, {0.1, 0.1 + 0.2, 1.0 / 3.0, 1e300, 5e-324});
    EXPECT_EQ(written(v, 0x101), "0.1\n0.30000000000000004\n0.3333333333333333\n1e+300\n4.940656458412465e-324\n");
}

TEST(FileWrite, OptionsAndStreamErrors) {
    Vec v;
    vt::set_real(v, {1, 2});
    int32_t rc = 0;
    // Forms 0, 1 and 2 are binary, text and display; 3 is none of them and must be refused.
    written(v, 3, &rc);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(dspf_fwrite2(v, nullptr, 0), -1);
    EXPECT_EQ(dspf_fwrite2(nullptr, stdout, 0), -1);
    // A stream that cannot be written: every form reports the failure.
    FILE *ro = std::fopen("/dev/null", "r");
    ASSERT_NE(ro, nullptr);
    EXPECT_EQ(dspf_fwrite(v, ro), -1);
    EXPECT_EQ(dspf_fwrite_ascii(v, ro), -1);
    EXPECT_EQ(dspf_fwrite2(v, ro, 2), -1);
    std::fclose(ro);
}

// ---- Round trips --------------------------------------------------------

std::vector<double> awkward_values() {
    // Values that easily lose bits in text: signed zeros, subnormals (1e-310, -5e-324), the
    // largest and the smallest normal double, infinities and a NaN. Random ones follow.
    std::vector<double> x = {0.0,
                             -0.0,
                             1.0,
                             -1.0,
                             0.1,
                             1.0 / 3.0,
                             1e-310,
                             -5e-324,
                             1.7976931348623157e308,
                             2.2250738585072014e-308,
                             123456789012345678.0,
                             9999.0,
                             1e100,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::nan("")};
    // The fixed seed gives the same values on every run, so a failure can be repeated.
    std::mt19937_64 g(5);
    for (int i = 0; i < 300; ++i) {
        // Random bit patterns spread over the whole exponent range, which uniformly drawn reals
        // would not. Patterns that are infinite or NaN are dropped, so fewer than 300 may be
        // added.
        uint64_t bits = g();
        double d;
        std::memcpy(&d, &bits, 8);
        if (std::isfinite(d)) x.push_back(d);
    }
    return x;
}

TEST(FileRoundTrip, BinaryAndTextAreBitExact) {
    const auto x = awkward_values();
    for (int form : {0, 1}) {
        for (bool cplx : {false, true}) {
            Vec v, back;
            if (cplx) {
                std::vector<std::complex<double>> z;
                // Neighbouring values become one sample; with an odd number of values the last one
                // is left out.
                for (size_t i = 0; i + 1 < x.size(); i += 2) z.emplace_back(x[i], x[i + 1]);
                vt::set_cplx(v, z, 1.0 / 7.0);
            } else {
                vt::set_real(v, x, -3e-5);
            }
            // Two copies back to back show that a read stops exactly where its vector ends: one
            // byte too many or too few would spoil the second copy.
            Reader r(written(v, form) + written(v, form));
            ASSERT_EQ(r.read(back), 1) << form;
            EXPECT_TRUE(same_bits(v, back)) << form << cplx;
            ASSERT_EQ(r.read(back), 1);
            EXPECT_TRUE(same_bits(v, back));
            EXPECT_EQ(r.read(back), 0);
        }
    }
}

TEST(FileRoundTrip, MixedFormsAndEmptyVectorsInOneStream) {
    Vec a, b, e, back;
    vt::set_real(a, {1, 2, 3}, 0.5);
    vt::set_cplx(b, {{1, -1}}, 2.0);
    vt::set_real(e, {}, 4.0);
    // The order covers each kind of join: text to text, text to binary, binary to binary and
    // binary to text. The form therefore has to be recognised anew at the start of every vector,
    // also behind an empty one that consists of header lines alone.
    Reader r(written(a, 1) + written(e, 1) + written(b, 0) + written(e, 0) + written(b, 1) + written(a, 1));
    const dsp_vec *expect[] = {a, e, b, e, b, a};
    for (const dsp_vec *x : expect) {
        // The same record takes all six vectors, so shape and delta left from the one before must
        // be replaced each time, even by an empty vector.
        ASSERT_EQ(r.read(back), 1);
        EXPECT_TRUE(same_bits(x, back));
    }
    EXPECT_EQ(r.read(back), 0);
}

TEST(FileRoundTrip, ReadDoesNotWritePastThePoints) {
    Vec v, small;
    std::vector<double> big(100, 0.0);
    vt::set_real(v, big);
    // Marks the storage so that any write behind the three samples read later shows up.
    for (int i = 0; i < 100; ++i) v->data[i] = -777.0;
    vt::set_real(small, {1, 2, 3});
    for (int form : {0, 1}) {
        // The text form runs on the record the binary form has just filled, so the marks must
        // survive both reads.
        Reader r(written(small, form));
        ASSERT_EQ(r.read(v), 1);
        EXPECT_EQ(v->points, 3);
        for (int i = 3; i < v->capacity; ++i) ASSERT_EQ(v->data[i], -777.0) << i;
    }
}

TEST(FileRoundTrip, TextIgnoresTheLocale) {
    const char *old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string that old points to.
    const std::string saved = old ? old : "C";
    // A failed setlocale changes nothing, so the skip leaves the process in its former locale.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma";
    Vec v, back;
    vt::set_real(v, {1.5, -0.25}, 0.125);
    const std::string text = written(v, 1);
    Reader r(text);
    const int32_t rc = r.read(back);
    // Restored before any assertion: a failing ASSERT returns from the test at once and would
    // leave the decimal comma in force for the tests after it.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_NE(text.find("1.5\n"), std::string::npos);
    ASSERT_EQ(rc, 1);
    EXPECT_TRUE(same_bits(v, back));
}

// ---- Binary header variants -------------------------------------------------

struct Variant {
    const char *name;
    uint32_t magic;
    // When set, a type word of 0x400 | size follows the magic; otherwise the magic alone implies
    // the size.
    bool typed;
    // Applies to delta as well as to the samples.
    int size;  // 4 or 8
};

// A file of the variant in the given byte order holding (1.5, -2.25) as one
// complex sample with delta 0.5.
std::string forge(const Variant &v, bool big_endian, int32_t points = 1, int32_t cplx = 1) {
    std::string s;
    // Appends the low n bytes of x in the chosen order. For x = 0x408 and n = 4, little endian
    // gives 08 04 00 00 and big endian 00 00 04 08.
    auto put = [&](uint64_t x, int n) {
        for (int i = 0; i < n; ++i) {
            const int shift = big_endian ? 8 * (n - 1 - i) : 8 * i;
            s.push_back(static_cast<char>((x >> shift) & 0xFF));
        }
    };
    // Goes through an integer of the same width so that put() can order the bytes. The values used
    // here, 0.5, 1.5 and -2.25, are exact as floats too, so readers can be checked for equality at
    // both sizes.
    auto value = [&](double d) {
        if (v.size == 8) {
            uint64_t b;
            std::memcpy(&b, &d, 8);
            put(b, 8);
        } else {
            const float f = static_cast<float>(d);
            uint32_t b;
            std::memcpy(&b, &f, 4);
            put(b, 4);
        }
    };
    put(v.magic, 4);
    if (v.typed) put(0x400u | static_cast<uint32_t>(v.size), 4);
    // The counts are only declared: the same two samples follow whatever they say, which lets the
    // tests forge headers that disagree with their data.
    put(static_cast<uint32_t>(points), 4);
    put(static_cast<uint32_t>(cplx), 4);
    value(0.5);
    value(1.5);
    value(-2.25);
    return s;
}

// Four header variants in two byte orders make eight cases; the bool is true for big endian.
class HeaderVariant : public ::testing::TestWithParam<std::tuple<Variant, bool>> {};

TEST_P(HeaderVariant, ReadsInEitherByteOrder) {
    const Variant &var = std::get<0>(GetParam());
    const bool big = std::get<1>(GetParam());
    Reader r(forge(var, big));
    Vec v;
    ASSERT_EQ(r.read(v), 1);
    EXPECT_EQ(v->points, 1);
    EXPECT_EQ(v->complex, 1);
    EXPECT_EQ(v->delta, 0.5);
    EXPECT_EQ(v->data[0], 1.5);
    EXPECT_EQ(v->data[1], -2.25);
    // Reaching the end here shows that delta and samples were consumed at the right width, with
    // nothing left over.
    EXPECT_EQ(r.read(v), 0);
}

INSTANTIATE_TEST_SUITE_P(All, HeaderVariant,
                         ::testing::Combine(::testing::Values(Variant{"typed8", 0xEB0330BE, true, 8},
                                                              Variant{"typed4", 0xEB0330BE, true, 4},
                                                              Variant{"double", 0xEB0110BE, false, 8},
                                                              Variant{"float", 0xEB0220BE, false, 4}),
                                            ::testing::Bool()),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_big_endian" : "_little_endian");
                         });

TEST(FileBinary, OppositeOrderOfTheExample) {
    // The fields keep the order of the forty-byte example, and each has its own bytes reversed.
    // Nothing but the bytes themselves tells the reader which order it faces.
    const std::string be =
        bytes({0xEB, 0x03, 0x30, 0xBE, 0,    0,    0x04, 0x08, 0, 0, 0, 2, 0,    0, 0, 0, 0x3F, 0xE0, 0, 0,
               0,    0,    0,    0,    0x3F, 0xF0, 0,    0,    0, 0, 0, 0, 0x40, 0, 0, 0, 0,    0,    0, 0});
    Reader r(be);
    Vec v;
    ASSERT_EQ(r.read(v), 1);
    EXPECT_EQ(vt::real_of(v), (std::vector<double>{1, 2}));
    EXPECT_EQ(v->delta, 0.5);
}

TEST(FileBinary, MalformedHeaders) {
    const Variant typed{"typed8", 0xEB0330BE, true, 8};
    const std::string good = forge(typed, false);
    Vec v;
    // The header is 4 * 4 + 8 = 24 bytes long. The loop starts at 1 because a stream without any
    // bytes is a plain end, not an error.
    for (size_t cut = 1; cut < 24; ++cut) {  // every truncated header
        Reader r(good.substr(0, cut));
        EXPECT_EQ(r.read(v), -1) << cut;
        EXPECT_EQ(v->points, 0);
    }
    {
        Reader r(good.substr(0, 24 + 12));  // one and a half values
        EXPECT_EQ(r.read(v), -1);
        EXPECT_EQ(v->points, 0);  // no complete complex sample
    }
    {
        std::string bad = good;
        bad[1] = 0x31;  // unknown magic
        Reader r(bad);
        EXPECT_EQ(r.read(v), -1);
    }
    {
        std::string bad = good;
        // In little endian, byte 4 is the low byte of the type word, which turns from 0x408 into
        // 0x405.
        bad[4] = 5;  // value size 5
        Reader r(bad);
        EXPECT_EQ(r.read(v), -1);
    }
}

TEST(FileBinary, HugeCountsNeverAllocateWhatIsNotThere) {
    const Variant typed{"typed8", 0xEB0330BE, true, 8};
    Vec v;
    {
        // Declares 2^31 - 1 real points but holds two values.
        Reader r(forge(typed, false, 0x7FFFFFFF, 0));
        EXPECT_EQ(r.read(v), -1);
        // The read fails because the data falls short of the count, yet the two samples that did
        // arrive are kept.
        EXPECT_EQ(v->points, 2);
        EXPECT_EQ(v->complex, 0);
        // Storage must follow the data that arrives, not the declared count, which would ask for
        // about 16 GiB.
        EXPECT_LE(v->capacity, 4096);
        EXPECT_EQ(v->data[0], 1.5);
    }
    {
        // Complex: 2^32 - 2 values do not fit a signed 32-bit count.
        Reader r(forge(typed, false, 0x7FFFFFFF, 1));
        EXPECT_EQ(r.read(v), -1);
        EXPECT_EQ(v->points, 0);
    }
    {
        // Negative points read as 0; any non-zero complex flag as 1.
        Reader r(forge(typed, false, -5, 7));
        ASSERT_EQ(r.read(v), 1);
        EXPECT_EQ(v->points, 0);
        EXPECT_EQ(v->complex, 1);
    }
}

// ---- Text reading -------------------------------------------------------------

struct TextCase {
    const char *name;
    const char *text;
    // Where this is -1, values lists what the record still holds after the failure.
    int32_t rc;
    std::vector<double> values;  // stored doubles
    int32_t cplx;
    double delta;
};

class TextRead : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextRead, ReadsTheVector) {
    const TextCase &c = GetParam();
    Reader r(c.text);
    Vec v;
    ASSERT_EQ(r.read(v), c.rc);
    EXPECT_EQ(v->complex, c.cplx);
    const int32_t n = v->points * (v->complex ? 2 : 1);
    EXPECT_EQ(std::vector<double>(v->data, v->data + n), c.values);
    // The table fixes delta only for reads that succeed.
    if (c.rc == 1) {
        EXPECT_EQ(v->delta, c.delta);
    }
}

// Hexadecimal is taken as signed 32-bit, so 0xffffffff is -1. Keys also apply to values before
// them: in keys_anywhere, 1 and 2 become one complex sample. A missing last imaginary part is
// filled with 0. The count 4294967298 is 2^32 + 2 and must fail instead of wrapping to 2. The pair
// without a final newline differs only in 2 against 12, which shows that the last digit counts.
// EXPECT_EQ cannot tell -0.0 from 0.0, so the sign of -1e-400 is not checked here.
INSTANTIATE_TEST_SUITE_P(
    Table, TextRead,
    ::testing::Values(
        TextCase{"headerless", "1 2.5\n-3e2\t4\n", 1, {1, 2.5, -300, 4}, 0, 1.0},
        TextCase{"hex", "0x1F -0x1F 0xffffffff 0x7fffffff +7", 1, {31, -31, -1, 2147483647, 7}, 0, 1.0},
        TextCase{"hex_without_digit", "0xg", -1, {}, 0, 1.0},
        TextCase{"short_of_declared", "#DSP points = 3\n1\n2\n", -1, {1, 2}, 0, 1.0},
        TextCase{"odd_complex", "#DSP complex = 1\n1 2 3\n", 1, {1, 2, 3, 0}, 1, 1.0},
        TextCase{"keys_anywhere", "1\n#DSP delta = 0.25\n2\n#DSP complex = 1\n", 1, {1, 2}, 1, 0.25},
        TextCase{"loose_key_spacing", "#DSP   points=2\n#DSPdelta =\t-4.5e-3\n7 8\n", 1, {7, 8}, 0, -4.5e-3},
        TextCase{"key_without_final_newline", "5\n6\n#DSP points = 2", 1, {5, 6}, 0, 1.0},
        TextCase{"key_without_final_newline_mismatch", "5\n6\n#DSP points = 12", -1, {5, 6}, 0, 1.0},
        TextCase{"hash_at_end", "5\n#", 1, {5}, 0, 1.0},
        TextCase{"crlf", "#DSP points = 2\r\n#DSP delta = 2\r\n1\r\n2\r\n", 1, {1, 2}, 0, 2.0},
        TextCase{"comments", "# a comment\n#DSP type = 8\n3\n", 1, {3}, 0, 1.0},
        TextCase{"negative_count", "#DSP points = -4\n", 1, {}, 0, 1.0},
        TextCase{"count_beyond_32_bits", "#DSP points = 4294967298\n1\n", -1, {}, 0, 1.0},
        TextCase{"not_a_number", "1\nabc\n", -1, {1}, 0, 1.0}, TextCase{"bad_exponent", "1e+\n", -1, {}, 0, 1.0},
        TextCase{"special_values", "inf -Infinity 1e400 -1e-400", 1, {HUGE_VAL, -HUGE_VAL, HUGE_VAL, -0.0}, 0, 1.0},
        TextCase{"long_comment_line",
                 "#DSP delta = 3 "
                 "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                 "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                 "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n9\n",
                 1,
                 {9},
                 0,
                 3.0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FileText, DeclaredCountLeavesTheRestForTheNextRead) {
    Reader r("#DSP points = 2\n1 2 3 4\n");
    Vec v;
    ASSERT_EQ(r.read(v), 1);
    EXPECT_EQ(vt::real_of(v), (std::vector<double>{1, 2}));
    // The rest has no header of its own, so it reads as a headerless vector that runs to the end
    // of the data.
    ASSERT_EQ(r.read(v), 1);
    EXPECT_EQ(vt::real_of(v), (std::vector<double>{3, 4}));
    EXPECT_EQ(r.read(v), 0);
}

// Out-of-range decimals read as the magnitude of the whole number says, not

// Once the declared count is complete the vector is done: key lines that
// follow (a next vector written without its banner) are that vector's, not
// applied to the finished one.  Comment lines and white space after the last
// value are no vector of their own.
TEST(FileText, KeysAfterACompleteCountBelongToTheNextVector) {
    struct Case {
        const char *name, *text;
        std::vector<double> first, second;
        int32_t first_cplx, second_cplx;
        double first_delta, second_delta;
    };
    // Settings start afresh for each vector: in the last case the second one names no complex key
    // and reads as three real samples, although the first was complex.
    const Case cases[] = {
        {"complex_and_count",
         "#DSP points = 2\n1 2\n#DSP complex = 1\n#DSP points = 1\n5 6\n",
         {1, 2},
         {5, 6},
         0,
         1,
         1.0,
         1.0},
        {"delta", "#DSP points = 2\n#DSP delta = 0.5\n1 2\n#DSP delta = 7\n3 4\n", {1, 2}, {3, 4}, 0, 0, 0.5, 7.0},
        {"complex_count",
         "#DSP complex = 1\n#DSP points = 1\n1 2\n#DSP points = 3\n4 5 6\n",
         {1, 2},
         {4, 5, 6},
         1,
         0,
         1.0,
         1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Reader r(c.text);
        Vec v;
        ASSERT_EQ(r.read(v), 1);
        EXPECT_EQ(v->complex, c.first_cplx);
        EXPECT_EQ(v->delta, c.first_delta);
        EXPECT_EQ(std::vector<double>(v->data, v->data + v->points * (v->complex ? 2 : 1)), c.first);
        ASSERT_EQ(r.read(v), 1);
        EXPECT_EQ(v->complex, c.second_cplx);
        EXPECT_EQ(v->delta, c.second_delta);
        EXPECT_EQ(std::vector<double>(v->data, v->data + v->points * (v->complex ? 2 : 1)), c.second);
        EXPECT_EQ(r.read(v), 0);
    }
    // Each tail must give 0, not an empty vector with result 1. A key line is different: in the
    // table above, a lone points line does make an empty vector.
    for (const char *tail : {"", "\n\n", "# end\n", "# end", "\n# one\n  # two\n\n"}) {
        SCOPED_TRACE(tail);
        Reader r(std::string("#DSP points = 2\n1\n2\n") + tail);
        Vec v;
        ASSERT_EQ(r.read(v), 1);
        EXPECT_EQ(vt::real_of(v), (std::vector<double>{1, 2}));
        EXPECT_EQ(r.read(v), 0);
        EXPECT_EQ(v->points, 0);
    }
}

// The hexadecimal integer form is a signed 32-bit value also when negated:
// -0x80000000 is the most negative one, -0xffffffff wraps to 1.
TEST(FileText, NegatedHexadecimalStaysA32BitValue) {
    // The digits are first taken as a signed 32-bit value and then negated within 32 bits. So
    // 0x80000000 is -2147483648 with or without the minus sign, and 0xffffffff is -1, which
    // negates to 1.
    Reader r("-0x80000000 -0x7fffffff -0xffffffff 0x80000000 -0x0\n");
    Vec v;
    ASSERT_EQ(r.read(v), 1);
    EXPECT_EQ(vt::real_of(v), (std::vector<double>{-2147483648.0, -2147483647.0, 1.0, -2147483648.0, 0.0}));
}
// the sign of its exponent alone.
TEST(FileText, OutOfRangeNumbersByTheirMagnitude) {
    // With 330 zeros the exponent's sign misleads: 1 followed by the zeros and e-10 is 1e320, too
    // large despite the negative exponent, while 0. with the zeros and 1e5 is 1e-326, too small
    // despite the positive one.
    const std::string zeros(330, '0');
    Reader r("1" + zeros + "e-10\n-1" + zeros + "e-10 0." + zeros + "1e5 -0." + zeros + "1e5 1e-400 1e400\n");
    Vec v;
    ASSERT_EQ(r.read(v), 1);
    const std::vector<double> x = vt::real_of(v);
    ASSERT_EQ(x.size(), 6u);
    EXPECT_EQ(x[0], HUGE_VAL);   // 1e320
    EXPECT_EQ(x[1], -HUGE_VAL);  // -1e320
    EXPECT_EQ(x[2], 0.0);        // 1e-326
    // -0.0 equals 0.0, so the sign has to be checked separately.
    EXPECT_TRUE(std::signbit(x[3]) && x[3] == 0.0);
    EXPECT_EQ(x[4], 0.0);
    EXPECT_EQ(x[5], HUGE_VAL);
}

// Files written on the instrument hold infinities and NaNs as its runtime
// prints them ("1.#INF", "-1.#IND", "1.#QNAN", "1.#SNAN"); they read as those
// values, not as 1.  A plain "1." before a comment still reads as 1.
TEST(FileText, InstrumentSpecialValues) {
    // In 1.#INF00 the trailing zeros belong to the number, so the next value is 2. In "1.#
    // comment" the space after the hash makes it a comment, which leaves 1. That gives nine values
    // in all.
    Reader r("#DSP delta = 1.#INF\n1.#INF\n-1.#INF\n-1.#IND\n1.#QNAN\n1.#SNAN\n1.#INF00 2\n1.# comment\n3\n");
    Vec v;
    ASSERT_EQ(r.read(v), 1);
    EXPECT_EQ(v->delta, HUGE_VAL);
    const std::vector<double> x = vt::real_of(v);
    ASSERT_EQ(x.size(), 9u);
    EXPECT_EQ(x[0], HUGE_VAL);
    EXPECT_EQ(x[1], -HUGE_VAL);
    EXPECT_TRUE(std::isnan(x[2]));
    EXPECT_TRUE(std::isnan(x[3]));
    EXPECT_TRUE(std::isnan(x[4]));
    EXPECT_EQ(x[5], HUGE_VAL);
    EXPECT_EQ(x[6], 2.0);
    EXPECT_EQ(x[7], 1.0);
    EXPECT_EQ(x[8], 3.0);
    EXPECT_EQ(r.read(v), 0);
    // An unknown word directly behind "1.#" is malformed, neither a 1 nor a comment.
    Reader bad("1.#INX\n");
    EXPECT_EQ(bad.read(v), -1);
}

TEST(FileText, LongTextGrowsInSteps) {
    std::string text;
    // No count is declared, so the storage has to grow while the values arrive and keep those
    // already read.
    for (int i = 0; i < 5000; ++i) text += std::to_string(i) + "\n";
    Reader r(text);
    Vec v;
    ASSERT_EQ(r.read(v), 1);
    ASSERT_EQ(v->points, 5000);
    EXPECT_EQ(v->data[4999], 4999.0);
}

// A stream that yields the given bytes and then fails with a read error.
struct FailingStream {
    std::string bytes;
    // Index of the next byte to hand out; it never passes bytes.size().
    size_t at = 0;
    FILE *f;
    explicit FailingStream(std::string b) : bytes(std::move(b)) {
        // Only the read hook is set, so the stream cannot seek and the reader has to manage
        // without repositioning.
        cookie_io_functions_t io{};
        io.read = [](void *c, char *buf, size_t size) -> ssize_t {
            auto *s = static_cast<FailingStream *>(c);
            if (s->at >= s->bytes.size()) {
                // Returning 0 here would mean end of file; -1 sets the stream's error flag, which
                // is what the tests need.
                errno = EIO;
                return -1;
            }
            const size_t n = std::min(size, s->bytes.size() - s->at);
            std::memcpy(buf, s->bytes.data() + s->at, n);
            s->at += n;
            return static_cast<ssize_t>(n);
        };
        // The stream keeps this pointer as its cookie, so the object must stay at its address
        // until the destructor closes the stream.
        f = fopencookie(this, "r", io);
    }
    ~FailingStream() { std::fclose(f); }
};

// A read error in the middle of a vector fails the read, in either form,
// instead of passing for the end of the file.
TEST(FileStreams, ReadErrorIsAFailure) {
    Vec a, v;
    vt::set_real(a, {1, 2, 3}, 0.5);
    const std::string text = written(a, 1), binary = written(a, 0);
    // The first three would pass as complete vectors if the error were taken for the end of the
    // file. The fourth loses its last "3\n" and holds two of three declared samples; the fifth
    // breaks off six bytes into the first sample, behind the 24-byte header.
    const std::string cases[] = {"1\n2\n3", "1 2\n# note", "#DSP complex = 1\n1 2 3", text.substr(0, text.size() - 2),
                                 binary.substr(0, 30)};
    for (const std::string &c : cases) {
        SCOPED_TRACE(c);
        FailingStream s(c);
        ASSERT_NE(s.f, nullptr);
        EXPECT_EQ(dspf_fread(v, s.f), -1);
    }
    // Complete vectors before the error read as they are.
    FailingStream s(text);
    // The declared count lets this read finish before the error matters; the next one meets it and
    // must return -1, not 0.
    ASSERT_EQ(dspf_fread(v, s.f), 1);
    EXPECT_EQ(vt::real_of(v), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(dspf_fread(v, s.f), -1);
}

TEST(FileStreams, OpenCloseAndNullArguments) {
    // A dash stands for a standard stream chosen by the mode: reading gives stdin, writing stdout,
    // and appending is refused.
    EXPECT_EQ(dspf_fopen("-", "r"), stdin);
    EXPECT_EQ(dspf_fopen("-", "wb"), stdout);
    EXPECT_EQ(dspf_fopen("-", "a"), nullptr);
    EXPECT_EQ(dspf_fopen(nullptr, "r"), nullptr);
    EXPECT_EQ(dspf_fopen("x", nullptr), nullptr);
    EXPECT_EQ(dspf_fopen("/nonexistent/dir/file", "r"), nullptr);
    EXPECT_EQ(dspf_fclose(stdin), 0);
    EXPECT_EQ(dspf_fclose(stdout), 0);
    EXPECT_EQ(dspf_fclose(nullptr), -1);
    Vec v;
    EXPECT_EQ(dspf_fread(v, nullptr), -1);
    EXPECT_EQ(dspf_fread(nullptr, stdin), -1);

    // A real file through the library's own open and close.
    char name[] = "/tmp/dspf_testXXXXXX";
    // mkstemp replaces the X's in place, hence the writable array. Only the name is needed, so the
    // descriptor is closed at once.
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    vt::set_real(v, {4, 5}, 0.5);
    FILE *f = dspf_fopen(name, "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(dspf_fwrite(v, f), 0);
    // The text form goes behind the binary one in the same file, so the reads below cross from one
    // form to the other on a real stream.
    EXPECT_EQ(dspf_fwrite_ascii(v, f), 0);
    EXPECT_EQ(dspf_fclose(f), 0);
    f = dspf_fopen(name, "rb");
    Vec back;
    EXPECT_EQ(dspf_fread(back, f), 1);
    EXPECT_TRUE(same_bits(v, back));
    EXPECT_EQ(dspf_fread(back, f), 1);
    EXPECT_TRUE(same_bits(v, back));
    EXPECT_EQ(dspf_fread(back, f), 0);
    EXPECT_EQ(dspf_fclose(f), 0);
    std::remove(name);
}

}  // namespace
