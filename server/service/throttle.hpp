#pragma once
// Throttling, decided before any hashing: a client address may make a
// limited number of requests a minute, and an account name that keeps
// failing is locked for a while. After `failures_before_lock` failures within
// the failure window, the name is locked for `first_lock` after its latest
// failure; each further failure doubles the lock, up to `longest_lock`. A
// password change that succeeds clears the name's failures.
//
// The state lives in the store, so a restarted server and every server on
// the same database decide alike. An attempt on a name is recorded as a
// failure before its password is checked and cleared when it succeeds: so
// many attempts at once can never pass the check together.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "server/store/account_store.hpp"

namespace server::service {

struct ThrottleLimits {
    unsigned requests_per_address_per_minute = 30;  // 0: no limit
    unsigned failures_before_lock = 5;              // 0: names are never locked
    std::chrono::seconds failure_window{15 * 60};
    std::chrono::seconds first_lock{15};
    std::chrono::seconds longest_lock{15 * 60};
};

// The window in which an address's requests are counted.
inline constexpr std::chrono::milliseconds ADDRESS_WINDOW{60'000};

// Milliseconds since the Unix epoch. The servers on one database share the
// state, so they must share the clock too (keep them synchronised, e.g. NTP).
using ThrottleClock = std::function<std::int64_t()>;
std::int64_t system_clock_ms();

// The lock that `failures` failures within the window earn, counted from the
// latest of them: zero below the threshold.
std::chrono::milliseconds lock_length(std::int64_t failures, const ThrottleLimits& limits);

// Names compare as the store compares them for uniqueness: ASCII letters
// without regard to case, every other byte as it is.
std::string throttle_name_key(std::string_view username);

enum class ThrottleVerdict {
    Go,
    Throttled,
    StoreFailed,
};

class Throttle {
  public:
    Throttle(store::AccountStore& store, const ThrottleLimits& limits,
             ThrottleClock clock = system_clock_ms);

    // One more request from `address`, if it is under its limit.
    ThrottleVerdict admit_request(std::string_view address);
    // One more attempt at `username`'s password, if the name is not locked;
    // counted as a failure until succeeded() is called for the name.
    ThrottleVerdict admit_attempt(std::string_view username);
    // The name's password was right: its failures are forgotten.
    void succeeded(std::string_view username);

  private:
    store::AccountStore& store_;
    const ThrottleLimits limits_;
    const ThrottleClock clock_;
};

}  // namespace server::service
