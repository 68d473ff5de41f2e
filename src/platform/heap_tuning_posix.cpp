#include <cstdlib>  // defines __GLIBC__ with the C library that has arenas
#include <fstream>
#include <string>

#include "platform/heap_tuning.hpp"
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

// Takes `bytes` from the top of the heap, advises them for huge pages and
// frees them at once: the heap has grown by them (address space only) and
// later allocations are carved from them. The advice stays with those pages;
// the kernel backs each 2 MiB of it with one page at its first touch. Needs
// the mmap threshold above `bytes`, so that the block is not mapped apart.
void advise_next_heap_bytes(std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    if (void* block = std::malloc(bytes)) {
        const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
        const auto start = reinterpret_cast<std::uintptr_t>(block);
        const std::uintptr_t from = (start + page - 1) / page * page;
        const std::uintptr_t to = (start + bytes) / page * page;
        if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
        std::free(block);
    }
#else
    (void)bytes;
#endif
}

// Large blocks from the heap (the sanitizers' allocators, which have no
// heap of this kind, refuse the setting).
bool large_blocks_from_the_heap() {
    return mallopt(M_MMAP_THRESHOLD, RESERVE_MMAP_THRESHOLD) == 1 &&
           mallopt(M_TRIM_THRESHOLD, TRIM_THRESHOLD) == 1;
}

void ask_huge_pages_for_the_heap() {
    if (!large_blocks_from_the_heap()) return;
    advise_next_heap_bytes(HUGE_HEAP_RESERVE);
    mallopt(M_MMAP_THRESHOLD, MMAP_THRESHOLD);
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

LargeBlocksOnHugePages::LargeBlocksOnHugePages(std::size_t bytes) {
#ifdef __GLIBC__
    if (bytes == 0 || bytes > static_cast<std::size_t>(RESERVE_MMAP_THRESHOLD)) return;
    if (!system_gives_huge_pages_on_request() || !large_blocks_from_the_heap()) return;
    active_ = true;
    advise_next_heap_bytes(bytes);
#else
    (void)bytes;
#endif
}

LargeBlocksOnHugePages::~LargeBlocksOnHugePages() {
#ifdef __GLIBC__
    if (active_) mallopt(M_MMAP_THRESHOLD, MMAP_THRESHOLD);
#endif
}

}  // namespace platform
