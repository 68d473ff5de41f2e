#pragma once
// Argon2id password hashes (libsodium's encoded string form, which carries
// its salt and cost). At most a fixed number of hashes run at once, so that
// many requests cannot claim more than that many times the memory cost;
// waiting requests get their turn in the order they came.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/service/fifo_slots.hpp"

namespace server::service {

enum class HashCost {
    Interactive,  // libsodium's interactive limits: 2 passes, 64 MiB
    Moderate,     // 3 passes, 256 MiB
    Min,          // the smallest Argon2id allows: for tests and benchmarks only
};

std::optional<HashCost> parse_hash_cost(std::string_view text);

inline constexpr std::ptrdiff_t MAX_CONCURRENT_HASHES = 64;

class PasswordHasher {
  public:
    // Prepares libsodium; false when it cannot be used. Call before any hashing.
    static bool initialise();

    PasswordHasher(HashCost cost, std::ptrdiff_t concurrent_hashes);

    // Nothing when the hash cannot be made (out of memory).
    std::optional<std::string> hash(std::string_view password);
    bool verify(const std::string& stored_hash, std::string_view password);

    // For the metrics: requests waiting for a slot now; hashes made or
    // verified, and the time they took, so far.
    std::size_t waiting() { return slots_.waiting(); }
    std::uint64_t hashes() const { return hashes_.load(std::memory_order_relaxed); }
    double busy_seconds() const;

  private:
    // Runs `work` in a slot, counting it and its time.
    template <class Work>
    auto timed(Work work);

    std::atomic<std::uint64_t> hashes_{0};
    std::atomic<std::uint64_t> busy_nanoseconds_{0};
    unsigned long long opslimit_;
    std::size_t memlimit_;
    FifoSlots slots_;
};

}  // namespace server::service
