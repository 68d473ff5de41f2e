/*
 * Passes connections to workers in arrival order; try_push does not wait for room, while pop
 * sleeps until something is queued or close is called.
 */
#include "server/front/connection_queue.hpp"

namespace server::front {

bool ConnectionQueue::try_push(AcceptedConnection& connection) {
    {
        std::lock_guard lock(mutex_);
        if (closed_ || waiting_.size() >= capacity_) return false;
        waiting_.push_back(std::move(connection));
    }
    ready_.notify_one();
    return true;
}

std::optional<AcceptedConnection> ConnectionQueue::pop() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return closed_ || !waiting_.empty(); });
    // Nothing queued at this point means closed_ is set.
    if (waiting_.empty()) return std::nullopt;
    AcceptedConnection connection = std::move(waiting_.front());
    waiting_.pop_front();
    return connection;
}

void ConnectionQueue::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    // Every sleeping pop must wake, since no later push will.
    ready_.notify_all();
}

}  // namespace server::front
