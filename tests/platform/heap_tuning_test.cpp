// The heap after tune_heap(): where the kernel gives huge pages on request,
// the allocations that follow lie in memory advised for them, and none of
// that memory was made resident in advance. And large blocks from the heap's
// huge pages while a LargeBlocksOnHugePages lives.
#include "platform/heap_tuning.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#if defined(__linux__)
#include <unistd.h>
#endif
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using platform::huge_pages_on_request;
using platform::LargeBlocksOnHugePages;
using platform::system_gives_huge_pages_on_request;
using platform::tune_heap;

namespace {

TEST(HugePagesOnRequest, FollowTheModeInForce) {
    struct Case {
        const char* enabled_file;
        bool expected;
    };
    const Case cases[] = {
        {"always [madvise] never", true},
        {"[always] madvise never", true},
        {"always madvise [never]", false},
        {"always [madvise] never\n", true},
        {"", false},  // no such file: a kernel without transparent huge pages
        {"always madvise never", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(huge_pages_on_request(c.enabled_file), c.expected)
            << '"' << c.enabled_file << '"';
}

#if defined(__linux__) && defined(__GLIBC__)
long resident_kib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// The flags of the mapping that holds `address` ("rd wr mr mw me ac hg"), from
// /proc/self/smaps; empty when no mapping holds it.
std::string mapping_flags(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t start = 0, end = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> start >> dash >> end && dash == '-') {
            inside = start <= at && at < end;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line.substr(8);
        }
    }
    return {};
}

bool advised_for_huge_pages(const void* address) {
    std::istringstream flags(mapping_flags(address));
    for (std::string flag; flags >> flag;)
        if (flag == "hg") return true;
    return false;
}

TEST(TuneHeap, LaterAllocationsLieInUntouchedMemoryAdvisedForHugePages) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocator replaces the C library's heap";
#endif
    if (!system_gives_huge_pages_on_request())
        GTEST_SKIP() << "this kernel gives no huge pages on request";
    const long before = resident_kib();
    tune_heap();
    const long after = resident_kib();
    EXPECT_LT(after - before, 4 * 1024) << "the heap's reserve was touched in advance";

    // Blocks freed earlier in this process may serve the first requests;
    // once they are used up, blocks come from the top of the heap.
    std::vector<void*> blocks;
    bool advised = false;
    for (int i = 0; i < 64 && !advised; ++i) {
        void* block = std::malloc(96 * 1024);
        ASSERT_NE(block, nullptr);
        blocks.push_back(block);
        advised = advised_for_huge_pages(block);
    }
    for (void* block : blocks) std::free(block);
    EXPECT_TRUE(advised) << "no block of the heap lies in memory advised for huge pages";
}

// A texture-sized block taken while the window is open lies in the heap's
// advised memory; one taken after it closed, larger than the heap's free
// memory, is mapped apart again (given back when freed).
TEST(LargeBlocksOnHugePages, ComeFromAdvisedHeapOnlyWhileOneLives) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocator replaces the C library's heap";
#endif
    if (!system_gives_huge_pages_on_request())
        GTEST_SKIP() << "this kernel gives no huge pages on request";
    constexpr std::size_t kTexture = 5u << 20;  // a 1000 x 1000 picture with its levels
    {
        const LargeBlocksOnHugePages window(8u << 20);
        void* texture = std::malloc(kTexture);
        ASSERT_NE(texture, nullptr);
        // Its first bytes may share a page with the heap's earlier blocks.
        const char* middle = static_cast<const char*>(texture) + kTexture / 2;
        EXPECT_TRUE(advised_for_huge_pages(middle)) << mapping_flags(middle);
        const auto at = reinterpret_cast<std::uintptr_t>(texture);
        EXPECT_LT(at, reinterpret_cast<std::uintptr_t>(sbrk(0))) << "not carved from the heap";
        std::free(texture);
    }
    void* later = std::malloc(24u << 20);
    ASSERT_NE(later, nullptr);
    EXPECT_GT(reinterpret_cast<std::uintptr_t>(later), reinterpret_cast<std::uintptr_t>(sbrk(0)))
        << "a block beyond the heap's free memory still carved from the heap";
    const char* middle = static_cast<const char*>(later) + (12u << 20);
    EXPECT_FALSE(advised_for_huge_pages(middle)) << mapping_flags(middle);
    std::free(later);
}
#endif

}  // namespace
