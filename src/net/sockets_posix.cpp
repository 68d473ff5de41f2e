// The socket layer over POSIX sockets and poll().
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "net/sockets.hpp"

namespace net {

void close_native_socket(NativeSocket socket) {
    ::close(socket);
}

bool sockets_ready() {
    return true;
}

UniqueSocket open_stream_socket(int family) {
    // Setting both flags at creation leaves no gap in which another thread could start a program
    // that inherits the descriptor.
    return UniqueSocket(::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
}

ConnectStart start_connect(NativeSocket socket, const SocketAddress& address) {
    if (::connect(socket, address.get(), address.length) == 0) return ConnectStart::Connected;
    // An interrupted connect goes on in the background, like one in progress.
    return errno == EINPROGRESS || errno == EINTR ? ConnectStart::InProgress : ConnectStart::Failed;
}

// Reading SO_ERROR also clears it, so a second call for the same connect could report success
// after a failure.
bool connect_succeeded(NativeSocket socket) {
    int error = 0;
    socklen_t length = sizeof error;
    return ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

void disable_send_delay(NativeSocket socket) {
    const int one = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

bool wait_for_socket(NativeSocket socket, Readiness readiness, const Deadline& deadline) {
    const short events = readiness == Readiness::Readable ? POLLIN : POLLOUT;
    while (true) {
        // Recomputed on each pass, so an interrupted poll resumes with only the time left: with
        // 300 ms to go and a signal after 100, the next timeout is about 200.
        const int timeout = deadline.remaining_ms();
        if (timeout == 0) return false;
        pollfd entry{socket, events, 0};
        const int ready = ::poll(&entry, 1, timeout);
        if (ready > 0) return true;  // errors and hang-ups too: the next call reports them
        // A result of 0 or an interruption goes back to the top of the loop, where the deadline
        // decides.
        if (ready < 0 && errno != EINTR) return false;
    }
}

std::ptrdiff_t send_some(NativeSocket socket, const void* data, std::size_t length) {
    return ::send(socket, data, length, MSG_NOSIGNAL);
}

std::ptrdiff_t receive_some(NativeSocket socket, void* data, std::size_t length) {
    return ::recv(socket, data, length, 0);
}

bool last_error_is_transient() {
    // errno must still be that of the failed call, so ask before making another system call.
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

UniqueSocket listen_on(const SocketAddress& address, int backlog) {
    UniqueSocket socket = open_stream_socket(address.family());
    if (!socket.valid() || ::bind(socket.get(), address.get(), address.length) != 0 ||
        ::listen(socket.get(), backlog) != 0)
        return UniqueSocket();
    return socket;
}

UniqueSocket accept_connection(NativeSocket listener) {
    // On Linux an accepted socket does not take over the listener's flags, so both are given
    // again.
    return UniqueSocket(::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
}

std::optional<SocketAddress> local_address(NativeSocket socket) {
    SocketAddress address;
    // getsockname reads this as the room available and overwrites it with the address's real size.
    address.length = sizeof address.storage;
    if (::getsockname(socket, address.get(), &address.length) != 0) return std::nullopt;
    return address;
}

}  // namespace net
