// The process-wide allocation table of the engine's vector bodies: at most
// 200 entries, each a body and its tag (13 characters), the number of
// entries in use (a high-water mark: freed entries stay counted and are
// reused first) and the count of allocations that failed since it was last
// taken.  Diagnostics read it; nothing in a measurement depends on it.
#ifndef CORVANE_VECTOR_ALLOC_TABLE_H
#define CORVANE_VECTOR_ALLOC_TABLE_H

#include <cstdint>

namespace corvane {

class DspVectorBody;

class AllocTable {
  public:
    static constexpr int kEntries = 200;
    static constexpr int kTagChars = 13;

    struct Entry {
        const DspVectorBody *body;
        char tag[kTagChars + 1];
    };

    static AllocTable &instance();

    // Lists the body unless it is listed already: in the first freed entry
    // (its tag cleared), else in a new entry while fewer than 200 are in use.
    // With the table full the body stays unlisted.  Returns the entry or -1.
    int enter(const DspVectorBody *body);
    // Frees the body's entry (null body, empty tag); unlisted bodies are ignored.
    void remove(const DspVectorBody *body);
    int find(const DspVectorBody *body) const;
    // Copies at most 13 characters of tag into the body's entry; returns the
    // entry, or -1 (nothing stored) when the body is not listed.
    int setTag(const DspVectorBody *body, const char *tag);
    // The body's tag, "" when unlisted.
    const char *tagOf(const DspVectorBody *body) const;

    void countFailure() { ++failures_; }
    // The failures counted since the last call; the count restarts at 0.
    int takeFailures();

    int inUse() const { return inUse_; }
    const Entry &entry(int i) const { return entries_[i]; }

    // Kilobytes of storage (capacity in doubles * 8 / 1024, rounded) held by
    // the listed bodies.
    int heldKilobytes() const;

  private:
    AllocTable() = default;
    Entry entries_[kEntries] = {};
    int inUse_ = 0;
    int failures_ = 0;
};

}  // namespace corvane

#endif
