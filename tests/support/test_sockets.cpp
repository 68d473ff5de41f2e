/*
 * Gives tests real TCP connections over loopback, from the listening and the connecting side. The
 * listener binds in its constructor, and tests then ask for its port and accept with a time limit.
 * Connections from either side pass through make_blocking with the caller's I/O limit before they
 * are handed out; an invalid socket reports failure or a timeout.
 */
#include "support/test_sockets.hpp"

#include <stdexcept>

#include "net/sockets.hpp"

namespace test_support {

LoopbackListener::LoopbackListener(int family, int backlog) {
    if (!net::sockets_ready()) throw std::runtime_error("listener: no sockets");
    // Port 0 lets the system pick a free port, so parallel tests do not collide; local_address
    // then tells which one it was.
    const auto loopback = net::parse_socket_address(family == AF_INET6 ? "[::1]:0" : "127.0.0.1:0");
    socket_ = net::listen_on(*loopback, backlog);
    const auto bound = socket_.valid() ? net::local_address(socket_.get()) : std::nullopt;
    if (!bound) throw std::runtime_error("listener: cannot listen on loopback");
    address_ = *bound;
}

std::uint16_t LoopbackListener::port() const {
    const auto text = net::format_socket_address(address_);
    return net::split_host_port(text)->port;
}

bool LoopbackListener::has_pending_connection(std::chrono::milliseconds wait) const {
    // A listening socket turns readable when a connection is waiting; the check leaves it in the
    // queue for accept.
    return net::wait_for_socket(socket_.get(), net::Readiness::Readable,
                                net::Deadline::after(wait));
}

net::UniqueSocket LoopbackListener::accept(std::chrono::milliseconds wait,
                                           std::chrono::milliseconds io_limit) {
    if (!has_pending_connection(wait)) return {};
    net::UniqueSocket connection = net::accept_connection(socket_.get());
    if (connection.valid()) make_blocking(connection.get(), io_limit);
    return connection;
}

net::UniqueSocket connect_loopback(std::uint16_t port, std::chrono::milliseconds io_limit) {
    const auto address = net::parse_socket_address("127.0.0.1:" + std::to_string(port));
    net::UniqueSocket socket = net::open_stream_socket(AF_INET);
    if (!socket.valid()) return socket;
    const auto deadline = net::Deadline::after(io_limit);
    switch (net::start_connect(socket.get(), *address)) {
        case net::ConnectStart::Connected:
            break;
        case net::ConnectStart::InProgress:
            // A socket also becomes writable when connecting has failed, so the outcome has to be
            // asked for separately.
            if (!net::wait_for_socket(socket.get(), net::Readiness::Writable, deadline) ||
                !net::connect_succeeded(socket.get()))
                return {};
            break;
        case net::ConnectStart::Failed:
            return {};
    }
    make_blocking(socket.get(), io_limit);
    return socket;
}

}  // namespace test_support
