/*
 * Keeps one process-wide level and flushes after each write, so the text survives a later crash.
 */
#include "platform/debug_sink.h"

#include <cstdio>

namespace plat {
namespace {
int g_level = 0;
}

void debug_set_level(int level) { g_level = level; }
int debug_level() { return g_level; }

void debug_write(const char *text) {
    if (g_level <= 0 || !text) return;
    std::fputs(text, stderr);
    std::fflush(stderr);
}

}  // namespace plat
