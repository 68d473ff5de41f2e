#pragma once
// Plain TCP sockets for the tests, over the product's socket layer, so that
// the same tests build for Linux and for Windows: a loopback listener, a
// blocking connection with time limits, and the few calls that differ
// between the systems (test_sockets_posix.cpp, test_sockets_windows.cpp).
#include <chrono>
#include <cstdint>

#include "net/socket_address.hpp"
#include "net/unique_socket.hpp"

namespace test_support {

// A TCP listener on the loopback address of `family` (AF_INET or AF_INET6)
// with an ephemeral port; it accepts only when asked. Throws
// std::runtime_error when it cannot listen.
class LoopbackListener {
  public:
    explicit LoopbackListener(int family = AF_INET, int backlog = 4);

    const net::SocketAddress& address() const { return address_; }
    std::uint16_t port() const;
    net::NativeSocket get() const { return socket_.get(); }
    // Waits up to `wait` for a connection to accept.
    bool has_pending_connection(
        std::chrono::milliseconds wait = std::chrono::milliseconds(200)) const;
    // The next waiting connection, blocking with `io_limit` on every read and
    // write; invalid when none came within `wait`.
    net::UniqueSocket accept(std::chrono::milliseconds wait, std::chrono::milliseconds io_limit);
    void close() { socket_.reset(); }

  private:
    net::UniqueSocket socket_;
    net::SocketAddress address_;
};

// A blocking connection to 127.0.0.1:`port` with `io_limit` on every read and
// write; invalid when it cannot connect.
net::UniqueSocket connect_loopback(std::uint16_t port, std::chrono::milliseconds io_limit);

// Makes `socket` blocking, with `io_limit` on every read and write.
void make_blocking(net::NativeSocket socket, std::chrono::milliseconds io_limit);

// Whether a program started from here would inherit `socket`.
bool inherited_by_started_programs(net::NativeSocket socket);

// A write to a connection the peer has closed must fail, not end the test
// program: on POSIX, SIGPIPE is blocked on the calling thread. Nothing to do
// on Windows, which has no such signal.
void keep_broken_pipes_from_ending_this_thread();

// The descriptor OpenSSL's socket BIO takes (SSL_set_fd) for `socket`.
int openssl_fd(net::NativeSocket socket);

}  // namespace test_support
