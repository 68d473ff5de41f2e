#pragma once
// Watches the sizes of the C++ allocations made by the current thread, and
// refuses any larger than a limit, so that a test can show that a huge
// announced length is refused before a buffer is made for it (without the
// test program trying to allocate gigabytes).
#include <cstddef>

class LargestAllocation {
  public:
    static constexpr std::size_t kRefusedAbove = 256u << 20;

    LargestAllocation();  // starts watching this thread
    ~LargestAllocation();
    LargestAllocation(const LargestAllocation&) = delete;
    LargestAllocation& operator=(const LargestAllocation&) = delete;

    // The largest single allocation requested so far, refused ones included.
    std::size_t bytes() const;
};
