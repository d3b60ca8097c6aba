#include "engine/vector/named_object.h"

#include <string>

#include "platform/debug_sink.h"

namespace corvane {
namespace {

// Joins the pieces and hands the line to the sink.  A print is never worth
// an exception: when the text cannot be built, nothing is written.
void emit(std::initializer_list<const char *> parts) noexcept {
    if (plat::debug_level() <= 0) return;
    try {
        std::string line;
        for (const char *p : parts) line += p ? p : "";
        plat::debug_write(line.c_str());
    } catch (...) {
    }
}

}  // namespace

void copyTruncated(char *dst, const char *src, int max) {
    int i = 0;
    if (src)
        for (; i < max && src[i] != '\0'; ++i) dst[i] = src[i];
    dst[i] = '\0';
}

NamedObject::NamedObject(const char *name, int level) : level_(level) { copyTruncated(name_, name, kNameChars); }

void NamedObject::print(const char *message, int) const { emit({prefix(), name_, " ", message, "\n"}); }

void NamedObject::print(const char *message) const { emit({prefix(), message, "\n"}); }

void NamedObject::print(const char *message, const char *text) const {
    emit({prefix(), name_, " ", message, "\n"});
    emit({prefix(), "    ", text, "\n"});
}

}  // namespace corvane
