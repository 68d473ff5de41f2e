/*
 * Turns a "host:port" target into addresses and those into one connected socket. A TargetLookup
 * holds either a literal's address or a running lookup, wait_until yields the list, and
 * connect_first tries it in order. The same overall deadline can bound both the lookup and the
 * connects.
 */
#include "account_client/tcp_connect.hpp"

#include "net/sockets.hpp"

namespace account_client {
namespace {

// Connects one non-blocking socket; true once the connection is established.
bool connect_socket(net::NativeSocket socket, const net::SocketAddress& address,
                    const net::Deadline& deadline) {
    switch (net::start_connect(socket, address)) {
        case net::ConnectStart::Connected:
            return true;
        case net::ConnectStart::Failed:
            return false;
        case net::ConnectStart::InProgress:
            break;
    }
    // Writable only means that the attempt has finished, and a refused connection reports it too,
    // so the socket's own result decides.
    return net::wait_for_socket(socket, net::Readiness::Writable, deadline) &&
           net::connect_succeeded(socket);
}

}  // namespace

std::string connection_target(std::string_view host, std::uint16_t port) {
    return std::string(host) + ":" + std::to_string(port);
}

TargetLookup::TargetLookup(net::AddressList literal) : literal_(std::move(literal)) {}
TargetLookup::TargetLookup(net::PendingLookup lookup) : lookup_(std::move(lookup)) {}

std::optional<net::AddressList> TargetLookup::wait_until(const net::Deadline& deadline) {
    // A literal is returned even after the deadline, as it needs no waiting. The list is moved out
    // while the optional stays engaged, so a second call would not get the addresses again.
    if (literal_) return std::move(literal_);
    if (deadline.passed()) return std::nullopt;
    // Each constructor fills exactly one of the two members, so without a literal there is a
    // lookup here.
    return lookup_->wait_until(deadline);
}

std::optional<TargetLookup> start_target_lookup(std::string_view target,
                                                const net::HostResolver& resolver) {
    // Literals are tried first so that they never cost a lookup.
    if (auto literal = net::parse_socket_address(target))
        return TargetLookup(net::AddressList{*literal});
    const auto parts = net::split_host_port(target);
    if (!parts) return std::nullopt;
    auto lookup = net::start_host_lookup(std::string(parts->host), parts->port, resolver);
    if (!lookup) return std::nullopt;
    return TargetLookup(std::move(*lookup));
}

std::optional<net::AddressList> resolve_connection_target(std::string_view target,
                                                          const net::Deadline& deadline,
                                                          const net::HostResolver& resolver) {
    // With no time left, a name's lookup is not even started; a literal still goes through,
    // matching wait_until.
    if (deadline.passed() && !net::parse_socket_address(target)) return std::nullopt;
    auto lookup = start_target_lookup(target, resolver);
    if (!lookup) return std::nullopt;
    return lookup->wait_until(deadline);
}

net::UniqueSocket connect_first(const net::AddressList& addresses,
                                std::chrono::milliseconds attempt_limit,
                                const net::Deadline& deadline) {
    for (const net::SocketAddress& address : addresses) {
        if (deadline.passed()) break;
        net::UniqueSocket socket = net::open_stream_socket(address.family());
        // The earlier limit wins: with a 10 s attempt limit, 25 s left overall gives this address
        // 10 s, while 4 s left gives it 4 s.
        const net::Deadline attempt_deadline =
            deadline.earliest(net::Deadline::after(attempt_limit));
        // A socket that could not be opened, for instance for an unsupported address family, only
        // skips this address.
        if (socket.valid() && connect_socket(socket.get(), address, attempt_deadline)) {
            // The exchange is a few small writes, each waited for: without
            // this the request frame waits for the server's delayed ACK of
            // the handshake's last flight (40 ms and more per request).
            net::disable_send_delay(socket.get());
            return socket;
        }
    }
    // Reached when every attempt failed, time ran out or the list was empty; the caller sees one
    // invalid socket for all three.
    return {};
}

}  // namespace account_client
