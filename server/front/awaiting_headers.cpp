/*
 * Collects the bytes of each waiting connection's PROXY header and hands the connection back once
 * the header is decided or its time is up. A round of the caller's loop lists the sockets with
 * add_poll_entries, polls, then passes those entries to advance, which matches them to waiting_ by
 * position.
 */
#include "server/front/awaiting_headers.hpp"

#include "server/front/proxy_header_reader.hpp"

namespace server::front {

bool AwaitingHeaders::try_add(AcceptedConnection& connection, Clock::time_point now) {
    if (waiting_.size() >= capacity_) return false;
    waiting_.push_back({std::move(connection), {}, now + timeout_});
    return true;
}

void AwaitingHeaders::add_poll_entries(std::vector<pollfd>& entries) const {
    for (const Waiting& waiting : waiting_)
        entries.push_back({waiting.connection.socket.get(), POLLIN, 0});
}

std::vector<AwaitingHeaders::Finished> AwaitingHeaders::advance(std::span<const pollfd> entries,
                                                                Clock::time_point now) {
    std::vector<Finished> finished;
    for (std::size_t i = 0; i < waiting_.size(); ++i) {
        Waiting& waiting = waiting_[i];
        // Comparing the descriptor too means a connection without an entry of its own, such as one
        // added after the poll, is not read and only its deadline counts.
        const bool readable = i < entries.size() &&
                              entries[i].fd == waiting.connection.socket.get() &&
                              entries[i].revents != 0;
        ProxyHeader::Status status = ProxyHeader::Status::NeedMore;
        if (readable) {
            const ProxyHeader header =
                read_proxy_header(waiting.connection.socket.get(), waiting.bytes);
            status = header.status;
            if (header.source) waiting.connection.peer = net::format_socket_address(*header.source);
        }
        // The status is tested first, so a header completed in this round is accepted even if its
        // deadline has just passed.
        if (status == ProxyHeader::Status::NeedMore && waiting.deadline > now) continue;
        finished.push_back({std::move(waiting.connection), status == ProxyHeader::Status::Parsed});
    }
    // The ones finished gave their sockets away.
    std::erase_if(waiting_,
                  [](const Waiting& waiting) { return !waiting.connection.socket.valid(); });
    return finished;
}

std::optional<AwaitingHeaders::Clock::time_point> AwaitingHeaders::next_deadline() const {
    if (waiting_.empty()) return std::nullopt;
    // All wait the same time, so the earliest added is the first due.
    return waiting_.front().deadline;
}

}  // namespace server::front
