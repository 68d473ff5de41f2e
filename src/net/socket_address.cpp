/*
 * Converts between "host:port" text and binary socket addresses, whose ports are held in network
 * byte order. For parsing, split_host_port cuts the text and has parse_port check the number, then
 * parse_socket_address picks the IPv6 or IPv4 parser by the brackets. socket_address_with_port
 * starts from a binary address instead and replaces its port. Both routes end in from(), which
 * records the length that the system calls need.
 */
#include "net/socket_address.hpp"

#include <algorithm>
#include <cstring>

namespace net {
namespace {

template <class Address>
SocketAddress from(const Address& address) {
    SocketAddress result;
    // Copying the bytes avoids writing through a cast pointer; sockaddr_storage is large enough
    // for either address type.
    std::memcpy(&result.storage, &address, sizeof address);
    result.length = sizeof address;
    return result;
}

std::optional<SocketAddress> parse_ipv4(const std::string& host, std::uint16_t port) {
    sockaddr_in v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4.sin_addr) != 1) return std::nullopt;
    v4.sin_family = AF_INET;
    v4.sin_port = htons(port);
    return from(v4);
}

std::optional<SocketAddress> parse_ipv6(const std::string& host, std::uint16_t port) {
    sockaddr_in6 v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6.sin6_addr) != 1) return std::nullopt;
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(port);
    return from(v6);
}

}  // namespace

std::optional<std::uint16_t> parse_port(std::string_view text) {
    if (text.empty() || text.size() > 5) return std::nullopt;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    unsigned value = 0;
    // Five digits give at most 99999, so the sum cannot overflow; "65536" gets this far and is
    // refused by the next check, while "00080" gives 80.
    for (const char c : text) value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

std::optional<HostAndPort> split_host_port(std::string_view text) {
    // The parsers pass the host on as a C string, which would end at a NUL and silently ignore the
    // rest.
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    // The last colon is the separator because IPv6 hosts contain colons: "[::1]:6678" gives
    // "[::1]" and 6678. The returned host is a view into `text`, which must outlive it.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto port = parse_port(text.substr(colon + 1));
    if (!port) return std::nullopt;
    return HostAndPort{text.substr(0, colon), *port};
}

std::optional<SocketAddress> parse_socket_address(std::string_view text) {
    const auto parts = split_host_port(text);
    if (!parts) return std::nullopt;
    const std::string_view host = parts->host;
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        return parse_ipv6(std::string(host.substr(1, host.size() - 2)), parts->port);
    // An IPv6 address without brackets also lands here: "::1:80" has the host "::1", which
    // inet_pton refuses as IPv4.
    return parse_ipv4(std::string(host), parts->port);
}

std::optional<SocketAddress> socket_address_with_port(const sockaddr* address, std::size_t length,
                                                      std::uint16_t port) {
    if (address == nullptr) return std::nullopt;
    if (address->sa_family == AF_INET && length == sizeof(sockaddr_in)) {
        sockaddr_in v4;
        std::memcpy(&v4, address, sizeof v4);
        v4.sin_port = htons(port);
        return from(v4);
    }
    if (address->sa_family == AF_INET6 && length == sizeof(sockaddr_in6)) {
        sockaddr_in6 v6;
        // The whole structure is copied and only the port replaced, so an IPv6 scope id survives.
        std::memcpy(&v6, address, sizeof v6);
        v6.sin6_port = htons(port);
        return from(v6);
    }
    return std::nullopt;
}

std::string format_socket_address(const SocketAddress& address) {
    char host[INET6_ADDRSTRLEN] = {};
    if (address.family() == AF_INET) {
        sockaddr_in v4{};
        std::memcpy(&v4, &address.storage, sizeof v4);
        inet_ntop(AF_INET, &v4.sin_addr, host, sizeof host);
        return std::string(host) + ":" + std::to_string(ntohs(v4.sin_port));
    }
    if (address.family() == AF_INET6) {
        sockaddr_in6 v6{};
        std::memcpy(&v6, &address.storage, sizeof v6);
        inet_ntop(AF_INET6, &v6.sin6_addr, host, sizeof host);
        return "[" + std::string(host) + "]:" + std::to_string(ntohs(v6.sin6_port));
    }
    // A default-constructed SocketAddress, with family 0, ends here.
    return "unknown";
}

}  // namespace net
