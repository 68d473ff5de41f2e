/*
 * Does the socket chores of the tests with Winsock calls and handle flags.
 */
#include "net/system_sockets.hpp"
#include "support/test_sockets.hpp"

namespace test_support {

void make_blocking(net::NativeSocket socket, std::chrono::milliseconds io_limit) {
    u_long non_blocking = 0;
    ::ioctlsocket(socket, FIONBIO, &non_blocking);
    // Winsock takes these limits as a DWORD of milliseconds, not a timeval, so 1500 ms stays 1500;
    // zero would mean no limit.
    const DWORD limit = static_cast<DWORD>(io_limit.count());
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit),
                 sizeof limit);
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&limit),
                 sizeof limit);
}

bool inherited_by_started_programs(net::NativeSocket socket) {
    DWORD flags = 0;
    // The socket is queried as a kernel handle, whose inherit flag decides; a failed query answers
    // false.
    return ::GetHandleInformation(reinterpret_cast<HANDLE>(socket), &flags) &&
           (flags & HANDLE_FLAG_INHERIT) != 0;
}

void keep_broken_pipes_from_ending_this_thread() {}

int openssl_fd(net::NativeSocket socket) {
    // OpenSSL's socket BIO keeps a SOCKET in an int; Windows' socket
    // handles fit in one.
    return static_cast<int>(socket);
}

}  // namespace test_support
