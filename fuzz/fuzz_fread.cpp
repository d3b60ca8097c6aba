// libFuzzer target for the vector-file reader: every input is read vector by
// vector; the record must stay consistent after every call, and every vector
// read must survive a binary and a text round trip bit for bit.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dsp/verira.h"

namespace {

void require(bool ok) {
    if (!ok) __builtin_trap();
}

// Widened first, because twice a large points value would overflow 32 bits.
int64_t doubles_of(const dsp_vec &v) { return static_cast<int64_t>(v.points) * (v.complex ? 2 : 1); }

void check_record(const dsp_vec &v) {
    require(v.points >= 0);
    require(v.complex == 0 || v.complex == 1);
    // A negative capacity counts as no storage, so only an empty vector passes with it.
    require(doubles_of(v) <= (v.capacity > 0 ? v.capacity : 0));
    require(v.points == 0 || v.data != nullptr);
}

bool same(const dsp_vec &a, const dsp_vec &b) {
    if (a.points != b.points || a.complex != b.complex) return false;
    // Comparing bytes tells 0.0 from -0.0, which == would not; two NaNs match whatever their
    // payload.
    if (std::memcmp(&a.delta, &b.delta, 8) != 0 && !(std::isnan(a.delta) && std::isnan(b.delta))) return false;
    for (int64_t i = 0; i < doubles_of(a); ++i) {
        if (std::isnan(a.data[i]) && std::isnan(b.data[i])) continue;
        if (std::memcmp(a.data + i, b.data + i, 8) != 0) return false;
    }
    return true;
}

void round_trip(const dsp_vec &v, int32_t form) {
    char *buf = nullptr;
    size_t len = 0;
    FILE *out = open_memstream(&buf, &len);
    require(out != nullptr);
    require(dspf_fwrite2(&v, out, form) == 0);
    // Closing flushes the stream, and only then are buf and len final for the reader below.
    std::fclose(out);
    FILE *in = fmemopen(buf, len, "rb");
    require(in != nullptr);
    dsp_vec back;
    dsp_init(&back);
    require(dspf_fread(&back, in) == 1);
    require(same(v, back));
    // Exactly one vector was written, so a second read must report the end; leftover bytes would
    // show up here.
    require(dspf_fread(&back, in) == 0);
    dsp_destroy(&back);
    std::fclose(in);
    // open_memstream allocates buf with malloc and leaves freeing it to the caller, after the
    // stream reading from it is closed.
    std::free(buf);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    FILE *f = fmemopen(const_cast<uint8_t *>(data), size, "rb");
    if (!f) return 0;
    dsp_vec v;
    dsp_init(&v);
    for (int i = 0; i < 64; ++i) {
        const int32_t rc = dspf_fread(&v, f);
        // Checked before rc is looked at, so the record must be consistent after a failed read as
        // well.
        check_record(v);
        if (rc <= 0) break;
        round_trip(v, 0);
        round_trip(v, 1);
    }
    dsp_destroy(&v);
    std::fclose(f);
    return 0;
}
