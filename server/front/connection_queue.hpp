#pragma once
// Accepted connections waiting for a worker. The queue is bounded: when it is
// full a new connection is refused instead of piling up.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "net/unique_socket.hpp"
#include "server/front/address_limit.hpp"
#include "server/front/server_metrics.hpp"

namespace server::front {

struct AcceptedConnection {
    net::UniqueSocket socket;  // non-blocking
    std::string peer;
    AddressSlot address_slot;  // counts the connection against its address until it closes
    ServerMetrics::OpenConnection open;  // counts it among the open ones until it closes
};

class ConnectionQueue {
  public:
    explicit ConnectionQueue(std::size_t capacity) : capacity_(capacity) {}

    // False, leaving `connection` with the caller, when full or closed.
    bool try_push(AcceptedConnection& connection);
    // Waits for a connection; nothing once the queue is closed and empty.
    std::optional<AcceptedConnection> pop();
    // No further pushes; the connections already queued are still handed out.
    void close();

  private:
    const std::size_t capacity_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<AcceptedConnection> waiting_;
    bool closed_ = false;
};

}  // namespace server::front
