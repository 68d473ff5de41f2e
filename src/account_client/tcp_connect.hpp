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

// "host:port", e.g. "localhost:6678".
std::string connection_target(std::string_view host, std::uint16_t port);

// A literal "a.b.c.d:port" or "[v6]:port" is its one address. Anything else
// is split at its last colon; the port must be a decimal number from 0 to
// 65535, and the host's IPv4 and IPv6 addresses are returned in the
// resolver's order. Nothing on a bad port or a resolver error.
std::optional<net::AddressList> resolve_connection_target(std::string_view target);

// Tries each address in turn with a non-blocking stream socket that started
// programs do not inherit, and at most `timeout_per_address` for each
// connect; returns the first connected socket (left non-blocking), or an
// invalid one when none connects.
net::UniqueSocket connect_first(const net::AddressList& addresses,
                                std::chrono::milliseconds timeout_per_address);
