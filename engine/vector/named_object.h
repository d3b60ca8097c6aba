// NamedObject: the debug identity every engine object carries (its class
// name, at most 15 characters) and the debug prints that go to the debug
// console while the process-wide debug level is above 0.
#ifndef CORVANE_VECTOR_NAMED_OBJECT_H
#define CORVANE_VECTOR_NAMED_OBJECT_H

#include <cstdint>

namespace corvane {

class NamedObject {
  public:
    static constexpr int kNameChars = 15;

    // The name is copied and cut to 15 characters; null gives "".
    explicit NamedObject(const char *name = nullptr, int level = 0);
    virtual ~NamedObject() = default;

    virtual NamedObject *self() { return this; }
    virtual const char *prefix() const { return ""; }

    // "<prefix><name> <message>\n"; arg is accepted for the call shape of the
    // print family and not shown.
    virtual void print(const char *message, int arg) const;
    // "<prefix><message>\n".
    virtual void print(const char *message) const;
    // "<prefix><name> <message>\n" then "<prefix>    <text>\n".
    virtual void print(const char *message, const char *text) const;

    const char *name() const { return name_; }
    int level() const { return level_; }
    void setLevel(int level) { level_ = level; }

  private:
    char name_[kNameChars + 1];
    int level_;
};

// Copies at most max characters of src (null counts as "") into dst, which
// holds max + 1 characters, and terminates it.
void copyTruncated(char *dst, const char *src, int max);

}  // namespace corvane

#endif
