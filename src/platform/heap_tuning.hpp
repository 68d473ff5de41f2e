#pragma once
// How the C library's allocator keeps the heap that every thread allocates from.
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

// Whether the kernel's transparent huge page mode, as its `enabled` file
// states it ("always [madvise] never": the bracketed word is in force), gives
// huge pages to memory that asks for them.
bool huge_pages_on_request(std::string_view enabled_file);

// Whether this system's kernel does (false on Windows, which has no such mode).
bool system_gives_huge_pages_on_request();

}  // namespace platform
