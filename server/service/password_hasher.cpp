/*
 * Runs Argon2id work in a bounded number of slots and measures it. hash() and verify() both hand
 * their libsodium call to timed(), which waits for a slot, times the call and adds to two atomic
 * counters that the metrics read from other threads. initialise() has to succeed before either is
 * used. The limits chosen at construction shape new hashes only, since verify() takes them from
 * the stored string.
 */
#include "server/service/password_hasher.hpp"

#include <sodium.h>

#include <algorithm>
#include <chrono>

namespace server::service {

std::optional<HashCost> parse_hash_cost(std::string_view text) {
    if (text == "interactive") return HashCost::Interactive;
    if (text == "moderate") return HashCost::Moderate;
    if (text == "min") return HashCost::Min;
    return std::nullopt;
}

bool PasswordHasher::initialise() {
    // sodium_init() returns 1 when the library is already set up, so a repeated call still counts
    // as success.
    return sodium_init() >= 0;
}

// With no slot every acquire() would wait forever, so 0 or a negative count becomes 1; 1000
// becomes 64.
PasswordHasher::PasswordHasher(HashCost cost, std::ptrdiff_t concurrent_hashes)
    : slots_(static_cast<std::size_t>(
          std::clamp<std::ptrdiff_t>(concurrent_hashes, 1, MAX_CONCURRENT_HASHES))) {
    switch (cost) {
        case HashCost::Interactive:
            opslimit_ = crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE;
            memlimit_ = crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE;
            break;
        case HashCost::Moderate:
            opslimit_ = crypto_pwhash_argon2id_OPSLIMIT_MODERATE;
            memlimit_ = crypto_pwhash_argon2id_MEMLIMIT_MODERATE;
            break;
        case HashCost::Min:
            opslimit_ = crypto_pwhash_argon2id_OPSLIMIT_MIN;
            memlimit_ = crypto_pwhash_argon2id_MEMLIMIT_MIN;
            break;
    }
}

template <class Work>
auto PasswordHasher::timed(Work work) {
    // Taken before the clock starts, so time spent queueing is not counted as hashing time.
    SlotGuard slot(slots_);
    const auto start = std::chrono::steady_clock::now();
    const auto result = work();
    const auto taken = std::chrono::steady_clock::now() - start;
    busy_nanoseconds_.fetch_add(
        static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(taken).count()),
        std::memory_order_relaxed);
    hashes_.fetch_add(1, std::memory_order_relaxed);
    return result;
}

std::optional<std::string> PasswordHasher::hash(std::string_view password) {
    char encoded[crypto_pwhash_argon2id_STRBYTES];
    const int result = timed([&] {
        return crypto_pwhash_argon2id_str(encoded, password.data(), password.size(), opslimit_,
                                          memlimit_);
    });
    if (result != 0) return std::nullopt;
    return std::string(encoded);
}

bool PasswordHasher::verify(const std::string& stored_hash, std::string_view password) {
    // A wrong password and a stored string that cannot be decoded both give false.
    return timed([&] {
        return crypto_pwhash_argon2id_str_verify(stored_hash.c_str(), password.data(),
                                                 password.size()) == 0;
    });
}

double PasswordHasher::busy_seconds() const {
    return static_cast<double>(busy_nanoseconds_.load(std::memory_order_relaxed)) / 1e9;
}

}  // namespace server::service
