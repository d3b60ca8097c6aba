#include "platform/alloc_layer.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/heap.h"

namespace plat {
namespace {

std::uint64_t g_simulated = 0;
long long g_successes_left = -1;

// Requests below this size are not worth a look at the system's figure: a
// small block either comes from the heap or the process is out of memory
// anyway.
constexpr std::uint64_t kCheckFrom = 1u << 20;

// MemAvailable of the kernel (free memory plus what it can reclaim), else the
// free physical pages.
std::uint64_t system_available() {
    if (std::FILE *f = std::fopen("/proc/meminfo", "r")) {
        char line[128];
        unsigned long long kb = 0;
        bool found = false;
        while (std::fgets(line, sizeof line, f)) {
            if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
                found = true;
                break;
            }
        }
        std::fclose(f);
        if (found) return static_cast<std::uint64_t>(kb) * 1024u;
    }
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long page = sysconf(_SC_PAGESIZE);
    if (pages > 0 && page > 0) return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page);
    return std::numeric_limits<std::uint64_t>::max();
}

}  // namespace

std::uint64_t layer_available_bytes() { return g_simulated > 0 ? g_simulated : system_available(); }

void *layer_alloc_zeroed(std::size_t count, std::size_t size) {
    if (count == 0 || size == 0 || count > std::numeric_limits<std::size_t>::max() / size) return nullptr;
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * size;
    if (g_successes_left == 0) return nullptr;
    if ((g_simulated > 0 || bytes >= kCheckFrom) && bytes > layer_available_bytes()) return nullptr;
    void *p = heap_alloc_zeroed(count, size);
    if (p && g_successes_left > 0) --g_successes_left;
    return p;
}

void layer_free(void *p) { heap_free(p); }

void layer_simulate_available(std::uint64_t bytes) { g_simulated = bytes; }
void layer_fail_after(long long successes) { g_successes_left = successes < 0 ? -1 : successes; }
void layer_reset() {
    g_simulated = 0;
    g_successes_left = -1;
}

}  // namespace plat
