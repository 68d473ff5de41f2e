#pragma once
// Client addresses lately told "Too many attempts". While an address is
// remembered here, its new connections wait a while before a worker takes
// them, so that an address that keeps asking after its limit costs the
// server one TLS handshake per wait, not one per connection it can open.
//
// This is each server's own memory, a cost control: whether a request is
// over the limit is still decided by the throttle's state in the store.
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace server::front {

class AddressPenalties {
  public:
    using Clock = std::chrono::steady_clock;

    // An address is remembered for `memory` after the latest refusal.
    explicit AddressPenalties(std::chrono::milliseconds memory) : memory_(memory) {}

    void mark(std::string_view address, Clock::time_point now);
    bool penalised(std::string_view address, Clock::time_point now);

  private:
    void forget_expired(Clock::time_point now);

    const std::chrono::milliseconds memory_;
    std::mutex mutex_;
    std::unordered_map<std::string, Clock::time_point> until_;
    std::size_t prune_at_ = 64;  // the map's size at which expired entries go
};

}  // namespace server::front
