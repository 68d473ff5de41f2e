#include "platform/heap_tuning.hpp"

#include <cstdlib>  // defines __GLIBC__ with the C library that has arenas
#include <fstream>
#include <string>
#ifdef __GLIBC__
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#endif

namespace platform {

#ifdef __GLIBC__
namespace {

constexpr std::size_t MiB = std::size_t{1} << 20;
constexpr std::size_t HUGE_HEAP_RESERVE = 12 * MiB;
// Above the reserve, so that glibc carves it from the heap instead of mapping
// it apart (32 MiB is the most glibc accepts).
constexpr int RESERVE_MMAP_THRESHOLD = 32 << 20;
// The reserve, once freed, is the top of the heap: it must not be given back.
constexpr int TRIM_THRESHOLD = 64 << 20;
// Setting the thresholds fixes them. Afterwards blocks from 128 KiB up (glibc's
// starting value) get mappings of their own again, given back when freed.
constexpr int MMAP_THRESHOLD = 128 << 10;

void ask_huge_pages_for_the_heap() {
#ifdef MADV_HUGEPAGE
    if (mallopt(M_MMAP_THRESHOLD, RESERVE_MMAP_THRESHOLD) != 1) return;
    if (mallopt(M_TRIM_THRESHOLD, TRIM_THRESHOLD) != 1) return;
    // A block taken from the top of the heap and freed at once: the heap has
    // grown by it (address space only) and later allocations are carved from
    // it. The advice stays with those pages; the kernel backs each 2 MiB of
    // it with one page at its first touch.
    if (void* block = std::malloc(HUGE_HEAP_RESERVE)) {
        const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
        const auto start = reinterpret_cast<std::uintptr_t>(block);
        const std::uintptr_t from = (start + page - 1) / page * page;
        const std::uintptr_t to = (start + HUGE_HEAP_RESERVE) / page * page;
        if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
        std::free(block);
    }
    mallopt(M_MMAP_THRESHOLD, MMAP_THRESHOLD);
#endif
}

}  // namespace
#endif

bool system_gives_huge_pages_on_request() {
    std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string mode;
    std::getline(file, mode);
    return huge_pages_on_request(mode);
}

void tune_heap() {
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, 1);
    if (system_gives_huge_pages_on_request()) ask_huge_pages_for_the_heap();
#endif
}

}  // namespace platform
