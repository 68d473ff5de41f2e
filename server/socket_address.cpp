/*
 * Converts between the text form of a numeric address and the binary form that socket calls take.
 * Parsing splits off the port, picks the family by the brackets and copies the finished structure
 * into the generic storage; formatting reads the family back from there and reverses the steps.
 * Ports are in network byte order inside the structure.
 */
#include "server/socket_address.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

std::optional<std::uint16_t> parse_port(std::string_view text) {
    // Five digits at most keep the sum below 100,000, so it cannot wrap before the range check;
    // "65536" is refused there, while "00080" gives 80.
    if (text.empty() || text.size() > 5) return std::nullopt;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    unsigned value = 0;
    for (const char c : text) value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

}  // namespace

std::optional<SocketAddress> parse_socket_address(std::string_view text) {
    // The last colon, because an IPv6 literal has its own: "[::1]:6678" splits into "[::1]" and
    // "6678".
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view host = text.substr(0, colon);
    const auto port = parse_port(text.substr(colon + 1));
    if (!port) return std::nullopt;

    SocketAddress address;
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        // inet_pton() needs a terminated string, which a view into the middle of the text is not.
        const std::string literal(host.substr(1, host.size() - 2));
        sockaddr_in6 v6{};
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(*port);
        if (inet_pton(AF_INET6, literal.c_str(), &v6.sin6_addr) != 1) return std::nullopt;
        std::memcpy(&address.storage, &v6, sizeof v6);
        address.length = sizeof v6;
        return address;
    }
    // An IPv6 address without brackets also lands here and is refused, as it is no IPv4 literal.
    const std::string literal(host);
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    v4.sin_port = htons(*port);
    if (inet_pton(AF_INET, literal.c_str(), &v4.sin_addr) != 1) return std::nullopt;
    std::memcpy(&address.storage, &v4, sizeof v4);
    address.length = sizeof v4;
    return address;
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
    // Reached for any other family, such as that of a default-constructed address.
    return "unknown";
}
