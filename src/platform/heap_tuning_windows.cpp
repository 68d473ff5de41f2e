#include "platform/heap_tuning.hpp"

namespace platform {

bool system_gives_huge_pages_on_request() {
    return false;
}

void tune_heap() {}  // the Windows heap has neither per-thread arenas to merge nor a brk heap

LargeBlocksOnHugePages::LargeBlocksOnHugePages(std::size_t) {}
LargeBlocksOnHugePages::~LargeBlocksOnHugePages() = default;

}  // namespace platform
