/*
 * Manages the sample block inside a dsp record, either owned heap memory or a borrowed host array,
 * with rec.reserved telling the two apart. Growth runs from reserve to reallocate, which swaps in
 * a new block and, with keep, carries the old samples over. A dsp call made through withRecord
 * ends in afterDsp, which works out from the record who owns the block now. Handles share a body
 * by count, and the last release destroys it.
 */
#include "engine/vector/dsp_vector_body.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/vector/alloc_table.h"
#include "platform/alloc_layer.h"

namespace corvane {

DspVectorBody::DspVectorBody() { dsp_init(&rec); }

DspVectorBody::~DspVectorBody() {
    AllocTable::instance().remove(this);
    freeBlock();
}

int64_t DspVectorBody::need() const {
    const int64_t points = rec.points > 0 ? rec.points : 0;
    return rec.complex ? 2 * points : points;
}

void DspVectorBody::freeBlock() {
    // Must run before the mark is reset to kOwned below; a host array is merely forgotten here.
    if (!borrowed() && rec.data) plat::layer_free(rec.data);
    rec.data = nullptr;
    rec.capacity = 0;
    rec.reserved = kOwned;
}

bool DspVectorBody::reallocate(int64_t doubles, bool keep) {
    if (doubles < 0) doubles = 0;
    double *block = nullptr;
    if (doubles > 0) {
        if (doubles <= std::numeric_limits<int32_t>::max())
            block = static_cast<double *>(plat::layer_alloc_zeroed(static_cast<std::size_t>(doubles), sizeof(double)));
        if (!block) {
            AllocTable::instance().countFailure();
            freeBlock();
            rec.points = 0;
            AllocTable::instance().enter(this);
            return false;
        }
        if (keep && rec.data) {
            // The smallest of three limits, so neither block is overrun: 100 complex points (need
            // 200), capacity 150 and 300 doubles requested copy 150, and the rest stay zero.
            const int64_t n = std::min<int64_t>({need(), doubles, rec.capacity > 0 ? rec.capacity : 0});
            if (n > 0) std::memcpy(block, rec.data, static_cast<std::size_t>(n) * sizeof(double));
        }
    }
    freeBlock();
    rec.data = block;
    rec.capacity = static_cast<int32_t>(doubles);
    AllocTable::instance().enter(this);
    return true;
}

bool DspVectorBody::reserve(int32_t points, bool complex, bool keep) {
    const int64_t want = (points > 0 ? static_cast<int64_t>(points) : 0) * (complex ? 2 : 1);
    if (want <= rec.capacity) return true;
    return reallocate(want, keep);
}

void DspVectorBody::borrowHost(double *host, int32_t points, bool complex) {
    freeBlock();
    if (points < 0) points = 0;
    const int64_t doubles = static_cast<int64_t>(points) * (complex ? 2 : 1);
    if (!host || doubles > std::numeric_limits<int32_t>::max()) {
        rec.points = 0;
        rec.complex = complex ? 1 : 0;
        return;
    }
    rec.data = host;
    rec.capacity = static_cast<int32_t>(doubles);
    rec.points = points;
    rec.complex = complex ? 1 : 0;
    rec.delta = 0.0;
    rec.reserved = kBorrowed;
}

dsp_vec DspVectorBody::operand() const {
    dsp_vec r = rec;
    if (borrowed()) r.capacity = 0;
    r.reserved = 0;
    return r;
}

void DspVectorBody::afterDsp(bool wasBorrowed, double *host, int32_t hostCapacity) {
    // The same pointer with capacity still at the 0 set by withRecord means dsp worked in place,
    // so the block remains the host's.
    if (wasBorrowed && rec.data == host && rec.capacity <= 0) {
        rec.capacity = hostCapacity;
        rec.reserved = kBorrowed;
        return;
    }
    rec.reserved = kOwned;
    if (rec.capacity <= 0) {
        // dsp failed to grow and left the record empty.
        rec.data = nullptr;
        rec.capacity = 0;
    }
    if (rec.data) AllocTable::instance().enter(this);
}

void DspVectorBody::release() {
    if (--refCount <= 0) delete this;
}

}  // namespace corvane
