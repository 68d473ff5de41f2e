/*
 * Turns limits and the clock into a time window and an admission rule, and lets the store apply
 * both in one atomic step. Each admit call reads the clock once, passes a predicate that sees the
 * earlier attempts, and maps the outcome through verdict(). Nothing is counted in this process. A
 * caller reports a correct password through succeeded(), or the attempt stays on record as a
 * failure.
 */
#include "server/service/throttle.hpp"

#include <algorithm>

namespace server::service {

namespace {

using Attempts = store::AccountStore::Attempts;

ThrottleVerdict verdict(const store::AccountStore::AttemptCheck& check) {
    // Checked first, because a failed check also has `recorded` false and would otherwise pass for
    // a refusal.
    if (check.status != store::AccountStore::Status::Done) return ThrottleVerdict::StoreFailed;
    return check.recorded ? ThrottleVerdict::Go : ThrottleVerdict::Throttled;
}

}  // namespace

std::int64_t system_clock_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// With the default limits, 5 failures give 15 s, 6 give 30 s, 10 give 480 s, and 11 would give 960
// s but are cut to 900 s. The loop stops once the longest lock is reached, so a huge failure count
// neither spins nor overflows.
std::chrono::milliseconds lock_length(std::int64_t failures, const ThrottleLimits& limits) {
    const std::int64_t threshold = limits.failures_before_lock;
    if (threshold == 0 || failures < threshold) return std::chrono::milliseconds(0);
    const std::chrono::milliseconds longest = limits.longest_lock;
    std::chrono::milliseconds lock = limits.first_lock;
    for (std::int64_t doubling = threshold; doubling < failures && lock < longest; ++doubling)
        lock *= 2;
    return std::min(lock, longest);
}

std::string throttle_name_key(std::string_view username) {
    std::string key(username);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

Throttle::Throttle(store::AccountStore& store, const ThrottleLimits& limits, ThrottleClock clock)
    : store_(store), limits_(limits), clock_(std::move(clock)) {}

ThrottleVerdict Throttle::admit_request(std::string_view address) {
    const std::int64_t limit = limits_.requests_per_address_per_minute;
    if (limit == 0) return ThrottleVerdict::Go;
    const std::int64_t now = clock_();
    // Both ends of the window are inclusive, hence the + 1: it spans exactly 60,000 ms, and an
    // attempt 60,000 ms old is out.
    const store::AccountStore::AttemptWindow window{store::AccountStore::AttemptKind::Address,
                                                    address, now, now - ADDRESS_WINDOW.count() + 1};
    return verdict(store_.try_attempt(
        window, [limit](const Attempts& before) { return before.count < limit; }));
}

ThrottleVerdict Throttle::admit_attempt(std::string_view username) {
    if (limits_.failures_before_lock == 0) return ThrottleVerdict::Go;
    const std::int64_t now = clock_();
    // Kept in a local because the window holds only a view of it.
    const std::string key = throttle_name_key(username);
    const store::AccountStore::AttemptWindow window{
        store::AccountStore::AttemptKind::Account, key, now,
        now - std::chrono::milliseconds(limits_.failure_window).count() + 1};
    return verdict(store_.try_attempt(window, [&](const Attempts& before) {
        // With no earlier attempts both values are 0 and the name is admitted. After five
        // failures, the latest at 100,000, the default limits refuse until 115,000.
        return now >= before.latest_ms + lock_length(before.count, limits_).count();
    }));
}

void Throttle::succeeded(std::string_view username) {
    if (limits_.failures_before_lock == 0) return;
    // Should the store fail here, the change still stands; the failures
    // then age out of the window by themselves.
    store_.clear_attempts(store::AccountStore::AttemptKind::Account, throttle_name_key(username));
}

}  // namespace server::service
