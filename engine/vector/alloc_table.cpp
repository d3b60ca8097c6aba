/*
 * Keeps a register of vector bodies in a fixed array, searched linearly by address over the slots
 * used so far. A body must be entered before it can carry a tag, and removal empties its slot
 * without moving the others, so the index of a listed body stays valid until it is removed.
 */
#include "engine/vector/alloc_table.h"

#include "engine/vector/dsp_vector_body.h"
#include "engine/vector/named_object.h"

namespace corvane {

AllocTable &AllocTable::instance() {
    // Built on first use, so a vector constructed during static initialisation can already be
    // entered.
    static AllocTable table;
    return table;
}

int AllocTable::find(const DspVectorBody *body) const {
    if (!body) return -1;
    for (int i = 0; i < inUse_; ++i)
        if (entries_[i].body == body) return i;
    return -1;
}

int AllocTable::enter(const DspVectorBody *body) {
    if (!body) return -1;
    const int at = find(body);
    if (at >= 0) return at;
    for (int i = 0; i < inUse_; ++i) {
        if (!entries_[i].body) {
            entries_[i].body = body;
            entries_[i].tag[0] = '\0';
            return i;
        }
    }
    if (inUse_ >= kEntries) return -1;
    entries_[inUse_].body = body;
    entries_[inUse_].tag[0] = '\0';
    return inUse_++;
}

void AllocTable::remove(const DspVectorBody *body) {
    const int at = find(body);
    if (at < 0) return;
    entries_[at].body = nullptr;
    entries_[at].tag[0] = '\0';
}

int AllocTable::setTag(const DspVectorBody *body, const char *tag) {
    const int at = find(body);
    if (at >= 0) copyTruncated(entries_[at].tag, tag, kTagChars);
    return at;
}

const char *AllocTable::tagOf(const DspVectorBody *body) const {
    const int at = find(body);
    return at >= 0 ? entries_[at].tag : "";
}

int AllocTable::takeFailures() {
    const int n = failures_;
    if (n > 0) failures_ = 0;
    return n;
}

int AllocTable::heldKilobytes() const {
    double doubles = 0.0;
    for (int i = 0; i < inUse_; ++i) {
        const DspVectorBody *b = entries_[i].body;
        if (b && b->rec.capacity > 0) doubles += b->rec.capacity;
    }
    // Adding 0.5 before the cast rounds to the nearest kilobyte: 100 doubles are 0.78 KB and count
    // as 1.
    const double kb = doubles * 8.0 / 1024.0 + 0.5;
    // 200 bodies of the largest record hold more kilobytes than an int counts.
    return kb >= 2147483647.0 ? 2147483647 : static_cast<int>(kb);
}

}  // namespace corvane
