#pragma once
// Numeric socket addresses as the command line and the log write them:
// "127.0.0.1:6678" for IPv4 and "[::1]:6678" for IPv6.
#include <sys/socket.h>

#include <optional>
#include <string>
#include <string_view>

struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;

    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
    int family() const { return storage.ss_family; }
};

// Accepts a numeric IPv4 address or a bracketed numeric IPv6 address, a
// colon and a decimal port from 0 to 65535. Host names are not resolved.
std::optional<SocketAddress> parse_socket_address(std::string_view text);

std::string format_socket_address(const SocketAddress& address);
