#pragma once
// Resolving the connection target "host:port" and connecting to the first of
// its addresses that accepts.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/deadline.hpp"
#include "net/resolver.hpp"
#include "net/socket_address.hpp"
#include "net/unique_socket.hpp"

namespace account_client {

// "host:port", e.g. "localhost:6678".
std::string connection_target(std::string_view host, std::uint16_t port);

// A literal "a.b.c.d:port" or "[v6]:port" is its one address. Anything else
// is split at its last colon; the port must be a decimal number from 0 to
// 65535, and the host's IPv4 and IPv6 addresses are returned in the
// resolver's order. Nothing on a bad port, a resolver error, or when the
// resolver has not answered by the deadline.
std::optional<net::AddressList> resolve_connection_target(
    std::string_view target, const net::Deadline& deadline,
    const net::HostResolver& resolver = net::resolve_host);

// The target's addresses on their way: a literal's at once, a name's from a
// lookup started on a helper thread (resolve_connection_target's rules).
class TargetLookup {
  public:
    explicit TargetLookup(net::AddressList literal);
    explicit TargetLookup(net::PendingLookup lookup);
    // Waits for a name's lookup until `deadline` at most. Once only.
    std::optional<net::AddressList> wait_until(const net::Deadline& deadline);

  private:
    std::optional<net::AddressList> literal_;
    std::optional<net::PendingLookup> lookup_;
};
// Nothing on a bad port or when no lookup can be started.
std::optional<TargetLookup> start_target_lookup(
    std::string_view target, const net::HostResolver& resolver = net::resolve_host);

// Tries each address in turn with a non-blocking stream socket that started
// programs do not inherit, giving each connect at most `attempt_limit` and
// all of them together no more than until `deadline`; returns the first
// connected socket (left non-blocking), or an invalid one when none connects.
net::UniqueSocket connect_first(const net::AddressList& addresses,
                                std::chrono::milliseconds attempt_limit,
                                const net::Deadline& deadline);

}  // namespace account_client
