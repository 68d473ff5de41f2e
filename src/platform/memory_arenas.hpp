#pragma once
// How the C library's allocator serves the program's threads.

namespace platform {

// One allocator arena for every thread, instead of one more per thread that
// allocates at the same time as another. The start-up workers' freed memory
// then serves the window thread's later allocations rather than staying
// resident in arenas of their own. Call before any thread is started.
void use_one_memory_arena();

}  // namespace platform
