#pragma once
// Connections that the accept loop sets aside for a while before it deals
// with them: one from a penalised address (see address_penalties.hpp) waits
// and then goes to the queue; one beyond its address's share of open
// connections waits and is then closed, so that a client reconnecting at
// once in a loop is slowed as well. Every connection waits the same time,
// so the earliest parked is always the first due.
//
// Used by the accept loop's thread only.
#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

#include "server/front/connection_queue.hpp"

namespace server::front {

class ParkedConnections {
  public:
    using Clock = std::chrono::steady_clock;
    enum class Then { Serve, Close };

    struct Parked {
        AcceptedConnection connection;
        Then then;
        Clock::time_point due;
    };

    // `capacity` bounds the descriptors held here; `wait` is how long each
    // connection stays.
    ParkedConnections(std::size_t capacity, std::chrono::milliseconds wait)
        : capacity_(capacity), wait_(wait) {}

    // False, leaving `connection` with the caller, when full.
    bool try_park(AcceptedConnection& connection, Then then, Clock::time_point now);
    // The connections whose wait has ended by `now`, earliest first.
    std::vector<Parked> take_due(Clock::time_point now);
    // When the next one is due; nothing when none is parked.
    std::optional<Clock::time_point> next_due() const;
    std::size_t size() const { return parked_.size(); }

  private:
    const std::size_t capacity_;
    const std::chrono::milliseconds wait_;
    std::deque<Parked> parked_;
};

}  // namespace server::front
