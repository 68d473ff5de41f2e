/*
 * A first-in, first-out queue with due times: parking appends at the back, and taking stops at the
 * first entry that still has to wait.
 */
#include "server/front/parked_connections.hpp"

namespace server::front {

bool ParkedConnections::try_park(AcceptedConnection& connection, Then then, Clock::time_point now) {
    // Checked before the move, so a connection that is turned away stays whole.
    if (parked_.size() >= capacity_) return false;
    parked_.push_back({std::move(connection), then, now + wait_});
    return true;
}

std::vector<ParkedConnections::Parked> ParkedConnections::take_due(Clock::time_point now) {
    std::vector<Parked> due;
    while (!parked_.empty() && parked_.front().due <= now) {
        due.push_back(std::move(parked_.front()));
        parked_.pop_front();
    }
    return due;
}

std::optional<ParkedConnections::Clock::time_point> ParkedConnections::next_due() const {
    if (parked_.empty()) return std::nullopt;
    return parked_.front().due;
}

}  // namespace server::front
