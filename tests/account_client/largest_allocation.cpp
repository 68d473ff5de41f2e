/*
 * Replaces the global allocation functions with ones built on malloc and free; while a
 * LargestAllocation is watching a thread, that thread's biggest request is recorded and any above
 * kRefusedAbove throws std::bad_alloc.
 */
#include "largest_allocation.hpp"

#include <cstdlib>
#include <new>

namespace {
thread_local bool watching = false;
thread_local std::size_t largest = 0;
}  // namespace

LargestAllocation::LargestAllocation() {
    watching = true;
    largest = 0;
}
LargestAllocation::~LargestAllocation() {
    watching = false;
}
std::size_t LargestAllocation::bytes() const {
    return largest;
}

// Replaces the program's global allocation functions (new[] and the sized
// deletes forward to these).
void* operator new(std::size_t size) {
    if (watching) {
        // Recorded before the refusal, so that a refused size is reported too.
        if (size > largest) largest = size;
        if (size > LargestAllocation::kRefusedAbove) throw std::bad_alloc();
    }
    // malloc(0) may return null, which would look like exhausted memory here.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
