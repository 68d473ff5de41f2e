// The socket layer over Winsock 2 and WSAPoll.
#include <algorithm>
#include <climits>

#include "net/sockets.hpp"

namespace net {
namespace {

// Winsock takes lengths as int, so a larger buffer is cut to INT_MAX; the caller learns from the
// returned count that only part was moved.
int clamp_length(std::size_t length) {
    return static_cast<int>(std::min<std::size_t>(length, INT_MAX));
}

}  // namespace

void close_native_socket(NativeSocket socket) {
    ::closesocket(socket);
}

bool sockets_ready() {
    // Once per process, on first use from any thread. Winsock stays started
    // until the process ends: detached workers may still hold sockets then.
    static const bool ready = [] {
        WSADATA data{};
        // The static keeps a failure too: a failed start is not retried, and later calls return
        // false.
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return ready;
}

UniqueSocket open_stream_socket(int family) {
    if (!sockets_ready()) return UniqueSocket();
    // WSASocketW accepts the no-inherit flag at creation; non-blocking mode has no such flag and
    // needs the separate call below.
    UniqueSocket socket(::WSASocketW(family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                     WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT));
    u_long non_blocking = 1;
    // A socket left in blocking mode could hold a caller past its deadline, so it is given up
    // instead.
    if (socket.valid() && ::ioctlsocket(socket.get(), FIONBIO, &non_blocking) != 0) socket.reset();
    return socket;
}

ConnectStart start_connect(NativeSocket socket, const SocketAddress& address) {
    if (::connect(socket, address.get(), address.length) == 0) return ConnectStart::Connected;
    const int error = ::WSAGetLastError();
    return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS || error == WSAEINTR
               ? ConnectStart::InProgress
               : ConnectStart::Failed;
}

bool connect_succeeded(NativeSocket socket) {
    int error = 0;
    int length = sizeof error;
    // A writable socket does not prove a connection: the outcome of the connect is read from
    // SO_ERROR, where 0 means success.
    return ::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) ==
               0 &&
           error == 0;
}

void disable_send_delay(NativeSocket socket) {
    // The result of the call is ignored: if the option cannot be set, the socket keeps its default
    // delay.
    const BOOL one = TRUE;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
}

bool wait_for_socket(NativeSocket socket, Readiness readiness, const Deadline& deadline) {
    const SHORT events = readiness == Readiness::Readable ? POLLRDNORM : POLLWRNORM;
    while (true) {
        const int timeout = deadline.remaining_ms();
        if (timeout == 0) return false;
        WSAPOLLFD entry{socket, events, 0};
        const int ready = ::WSAPoll(&entry, 1, timeout);
        if (ready > 0) return true;  // errors and hang-ups too: the next call reports them
        // A timeout (0) or an interrupted wait goes round again, and the fresh remaining_ms ends
        // the loop once the deadline has passed.
        if (ready == SOCKET_ERROR && ::WSAGetLastError() != WSAEINTR) return false;
    }
}

std::ptrdiff_t send_some(NativeSocket socket, const void* data, std::size_t length) {
    const int sent = ::send(socket, static_cast<const char*>(data), clamp_length(length), 0);
    return sent == SOCKET_ERROR ? -1 : sent;
}

std::ptrdiff_t receive_some(NativeSocket socket, void* data, std::size_t length) {
    const int received = ::recv(socket, static_cast<char*>(data), clamp_length(length), 0);
    return received == SOCKET_ERROR ? -1 : received;
}

bool last_error_is_transient() {
    // This is the thread's last Winsock error, so ask before another socket call on the same
    // thread can replace it.
    const int error = ::WSAGetLastError();
    return error == WSAEWOULDBLOCK || error == WSAEINTR;
}

UniqueSocket listen_on(const SocketAddress& address, int backlog) {
    UniqueSocket socket = open_stream_socket(address.family());
    // The checks stop at the first failure, so an invalid socket never reaches bind and an unbound
    // one never reaches listen.
    if (!socket.valid() || ::bind(socket.get(), address.get(), address.length) != 0 ||
        ::listen(socket.get(), backlog) != 0)
        return UniqueSocket();
    return socket;
}

UniqueSocket accept_connection(NativeSocket listener) {
    // The accepted socket takes the listener's properties: non-blocking, and
    // its handle is made non-inheritable here in any case.
    UniqueSocket socket(::accept(listener, nullptr, nullptr));
    // A handle that cannot be made non-inheritable is dropped, and the caller gets an invalid
    // socket, just as when none is waiting.
    if (socket.valid() &&
        !::SetHandleInformation(reinterpret_cast<HANDLE>(socket.get()), HANDLE_FLAG_INHERIT, 0))
        socket.reset();
    return socket;
}

std::optional<SocketAddress> local_address(NativeSocket socket) {
    SocketAddress address;
    // Goes in as the room available and comes back as the size used, such as 16 for IPv4.
    address.length = sizeof address.storage;
    if (::getsockname(socket, address.get(), &address.length) != 0) return std::nullopt;
    return address;
}

}  // namespace net
