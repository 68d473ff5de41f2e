#pragma once
// How the C library's allocator keeps the heap that every thread allocates from.
#include <cstddef>
#include <string_view>

namespace platform {

// One allocator arena for every thread, instead of one more per thread that
// allocates at the same time as another: the start-up workers' freed memory
// then serves the window thread's later allocations rather than staying
// resident in arenas of their own. And, where the kernel gives huge pages on
// request, the next 12 MiB of heap are asked to be backed by 2 MiB pages:
// the OpenGL driver fills tens of megabytes at start-up, and with 4 KiB pages
// that is thousands of page faults on the window thread. Nothing is touched
// here; the memory becomes resident as it is used. Call before any thread is
// started. Nothing on Windows.
void tune_heap();

// While one lives, blocks of up to 32 MiB are carved from the heap instead of
// getting mappings of their own, and the heap's next `bytes` are advised for
// 2 MiB pages, untouched: for large buffers that are filled at once on the
// window thread (the OpenGL driver zeroes its copy of each texture before it
// copies the pixels in), one page fault per 2 MiB instead of one per 4 KiB.
// Afterwards blocks from 128 KiB up that the heap's free memory cannot hold
// get mappings of their own again, given back when freed. The allocator's settings are the
// process's: make one on the window thread while no worker allocates large blocks. Nothing where
// the kernel gives no huge pages on request, under the sanitizers, or on Windows.
class LargeBlocksOnHugePages {
  public:
    explicit LargeBlocksOnHugePages(std::size_t bytes);
    ~LargeBlocksOnHugePages();
    LargeBlocksOnHugePages(const LargeBlocksOnHugePages&) = delete;
    LargeBlocksOnHugePages& operator=(const LargeBlocksOnHugePages&) = delete;

  private:
    bool active_ = false;
};

// Whether the kernel's transparent huge page mode, as its `enabled` file
// states it ("always [madvise] never": the bracketed word is in force), gives
// huge pages to memory that asks for them.
bool huge_pages_on_request(std::string_view enabled_file);

// Whether this system's kernel does (false on Windows, which has no such mode).
bool system_gives_huge_pages_on_request();

}  // namespace platform
