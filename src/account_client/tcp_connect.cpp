#include "account_client/tcp_connect.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

std::optional<std::uint16_t> parse_port(std::string_view text) {
    if (text.empty() || text.size() > 5) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

std::optional<SocketAddress> parse_ipv4_socket_address(std::string_view host,
                                                       std::string_view port_text) {
    const auto port = parse_port(port_text);
    sockaddr_in address{};
    if (!port || inet_pton(AF_INET, std::string(host).c_str(), &address.sin_addr) != 1)
        return std::nullopt;
    address.sin_family = AF_INET;
    address.sin_port = htons(*port);
    SocketAddress result;
    std::memcpy(&result.storage, &address, sizeof address);
    result.length = sizeof address;
    return result;
}

std::optional<SocketAddress> parse_ipv6_socket_address(std::string_view host,
                                                       std::string_view port_text) {
    const auto port = parse_port(port_text);
    sockaddr_in6 address{};
    if (!port || inet_pton(AF_INET6, std::string(host).c_str(), &address.sin6_addr) != 1)
        return std::nullopt;
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(*port);
    SocketAddress result;
    std::memcpy(&result.storage, &address, sizeof address);
    result.length = sizeof address;
    return result;
}

// "a.b.c.d:port" or "[v6]:port".
std::optional<SocketAddress> parse_socket_address_literal(std::string_view target) {
    if (target.find('\0') != std::string_view::npos) return std::nullopt;
    if (target.starts_with('[')) {
        const std::size_t close = target.find("]:");
        if (close == std::string_view::npos) return std::nullopt;
        return parse_ipv6_socket_address(target.substr(1, close - 1), target.substr(close + 2));
    }
    const std::size_t colon = target.find(':');
    if (colon == std::string_view::npos || target.find(':', colon + 1) != std::string_view::npos)
        return std::nullopt;
    return parse_ipv4_socket_address(target.substr(0, colon), target.substr(colon + 1));
}

struct AddrinfoDeleter {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

// Connects one non-blocking socket; true once the connection is established.
bool connect_socket(int fd, const SocketAddress& address, std::chrono::milliseconds timeout) {
    const Deadline deadline(timeout);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address.storage), address.length) == 0)
        return true;
    if (errno != EINPROGRESS && errno != EINTR) return false;
    if (!wait_for_socket(fd, POLLOUT, deadline)) return false;
    int error = 0;
    socklen_t length = sizeof error;
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

}  // namespace

std::string connection_target(std::string_view host, std::uint16_t port) {
    return std::string(host) + ":" + std::to_string(port);
}

std::optional<std::vector<SocketAddress>> resolve_connection_target(std::string_view target) {
    if (auto literal = parse_socket_address_literal(target))
        return std::vector<SocketAddress>{*literal};

    const std::size_t colon = target.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string host(target.substr(0, colon));
    const auto port = parse_port(target.substr(colon + 1));
    if (!port || host.find('\0') != std::string::npos) return std::nullopt;

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* raw = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &raw) != 0) return std::nullopt;
    const std::unique_ptr<addrinfo, AddrinfoDeleter> list(raw);

    std::vector<SocketAddress> addresses;
    for (const addrinfo* entry = list.get(); entry != nullptr; entry = entry->ai_next) {
        SocketAddress address;
        if (entry->ai_family == AF_INET && entry->ai_addrlen == sizeof(sockaddr_in)) {
            sockaddr_in v4;
            std::memcpy(&v4, entry->ai_addr, sizeof v4);
            v4.sin_port = htons(*port);
            std::memcpy(&address.storage, &v4, sizeof v4);
            address.length = sizeof v4;
        } else if (entry->ai_family == AF_INET6 && entry->ai_addrlen == sizeof(sockaddr_in6)) {
            sockaddr_in6 v6;
            std::memcpy(&v6, entry->ai_addr, sizeof v6);
            v6.sin6_port = htons(*port);
            std::memcpy(&address.storage, &v6, sizeof v6);
            address.length = sizeof v6;
        } else {
            continue;
        }
        addresses.push_back(address);
    }
    return addresses;
}

UniqueFd connect_first(const std::vector<SocketAddress>& addresses,
                       std::chrono::milliseconds timeout_per_address) {
    for (const SocketAddress& address : addresses) {
        UniqueFd socket(
            ::socket(address.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (socket.valid() && connect_socket(socket.get(), address, timeout_per_address)) {
            // The exchange is a few small writes, each waited for: without
            // this the request frame waits for the server's delayed ACK of
            // the handshake's last flight (40 ms and more per request).
            const int one = 1;
            ::setsockopt(socket.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            return socket;
        }
    }
    return {};
}
