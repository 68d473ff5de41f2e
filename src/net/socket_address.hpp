#pragma once
// Socket addresses and the "host:port" texts that name them, parsed and
// written in one place for the client and the server: "127.0.0.1:6678" for
// IPv4 and "[::1]:6678" for IPv6.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net/system_sockets.hpp"

namespace net {

struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;

    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
    sockaddr* get() { return reinterpret_cast<sockaddr*>(&storage); }
    int family() const { return storage.ss_family; }
};

// A decimal port from 0 to 65535: one to five digits, nothing else.
std::optional<std::uint16_t> parse_port(std::string_view text);

struct HostAndPort {
    std::string_view host;  // as written, brackets included
    std::uint16_t port = 0;
};

// Splits "host:port" at its last colon. Nothing when there is no colon, the
// port is not a decimal port, or the text holds a NUL character.
std::optional<HostAndPort> split_host_port(std::string_view text);

// A numeric IPv4 address, or a bracketed numeric IPv6 address, a colon and a
// port. Host names are not resolved.
std::optional<SocketAddress> parse_socket_address(std::string_view text);

// `address` (an IPv4 or IPv6 address of `length` bytes, as the resolver gives
// it) with `port`; nothing for any other family.
std::optional<SocketAddress> socket_address_with_port(const sockaddr* address, std::size_t length,
                                                      std::uint16_t port);

std::string format_socket_address(const SocketAddress& address);

}  // namespace net
