#pragma once
// Connections from trusted fronts whose PROXY header has not all arrived yet.
// The accept loop waits for them alongside its listener, so that a slow or
// silent front holds up neither the loop nor other connections; a header
// must be whole within the request time limit, counted from accept.
//
// Used by the accept loop's thread only.
#include <poll.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "server/front/connection_queue.hpp"

namespace server::front {

class AwaitingHeaders {
  public:
    using Clock = std::chrono::steady_clock;

    struct Finished {
        // With a valid header, its peer is the client the header names
        // ("address:port"), or still the front's own address when it names
        // none (a health check). Otherwise the front's address, for the log.
        AcceptedConnection connection;
        bool valid = false;
    };

    AwaitingHeaders(std::size_t capacity, std::chrono::milliseconds timeout)
        : capacity_(capacity), timeout_(timeout) {}

    // False, leaving `connection` with the caller, when full.
    bool try_add(AcceptedConnection& connection, Clock::time_point now);
    // One entry per connection, to wait for what it sends next.
    void add_poll_entries(std::vector<pollfd>& entries) const;
    // Reads from the connections that `entries` show ready (the entries
    // add_poll_entries gave, in its order, after a poll), and gives up on
    // those past their time. Returns the connections done with, either way.
    std::vector<Finished> advance(std::span<const pollfd> entries, Clock::time_point now);
    std::optional<Clock::time_point> next_deadline() const;
    std::size_t size() const { return waiting_.size(); }

  private:
    struct Waiting {
        AcceptedConnection connection;
        std::vector<unsigned char> bytes;  // the header so far
        Clock::time_point deadline;
    };

    const std::size_t capacity_;
    const std::chrono::milliseconds timeout_;
    std::vector<Waiting> waiting_;
};

}  // namespace server::front
