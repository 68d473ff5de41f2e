#pragma once
// The socket calls the client and the server make, over POSIX sockets or
// Winsock 2 (sockets_posix.cpp or sockets_windows.cpp, chosen by the build).
// Every socket is non-blocking and not inherited by started programs; every
// wait ends by a deadline.
#include <cstddef>
#include <optional>

#include "net/deadline.hpp"
#include "net/native_socket.hpp"
#include "net/socket_address.hpp"
#include "net/unique_socket.hpp"

namespace net {

// Makes the system's sockets usable in this process (Winsock's WSAStartup,
// once per process; nothing to do on POSIX). False when they cannot be.
bool sockets_ready();

// A non-blocking stream socket of `family` that started programs do not
// inherit; invalid on failure.
UniqueSocket open_stream_socket(int family);

enum class ConnectStart { Connected, InProgress, Failed };
ConnectStart start_connect(NativeSocket socket, const SocketAddress& address);
// After a connect in progress reported the socket writable: whether it connected.
bool connect_succeeded(NativeSocket socket);

// Sends each small write at once instead of waiting for the peer's ACK.
void disable_send_delay(NativeSocket socket);

enum class Readiness { Readable, Writable };
// Waits until `socket` is ready for `readiness`, has an error or was hung up
// on; false when the deadline passes first or the wait itself fails.
bool wait_for_socket(NativeSocket socket, Readiness readiness, const Deadline& deadline);

// One send or receive call: the bytes moved, 0 when the peer closed (receive
// only), or -1 on failure. A peer that has gone away gives a failed send,
// never a SIGPIPE.
std::ptrdiff_t send_some(NativeSocket socket, const void* data, std::size_t length);
std::ptrdiff_t receive_some(NativeSocket socket, void* data, std::size_t length);
// After a failed send_some or receive_some: the call would have blocked or
// was interrupted, and may simply be tried again.
bool last_error_is_transient();

// A stream socket bound to `address` and listening (non-blocking, not
// inherited); invalid on failure.
UniqueSocket listen_on(const SocketAddress& address, int backlog);
// One waiting connection of `listener` (non-blocking, not inherited);
// invalid when none is waiting or on failure.
UniqueSocket accept_connection(NativeSocket listener);
// The address `socket` is bound to; nothing on failure.
std::optional<SocketAddress> local_address(NativeSocket socket);

}  // namespace net
