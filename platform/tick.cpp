/*
 * Reads the steady clock, so wall-clock changes don't move the count, and keeps the low 32 bits.
 */
#include "platform/tick.h"

#include <chrono>

namespace plat {

uint32_t tick_ms() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

}  // namespace plat
