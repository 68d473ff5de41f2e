/*
 * Moves hand the handle over through release(), which leaves the source invalid, while the
 * destructor and move assignment both close through reset().
 */
#pragma once
// Owns one socket and closes it when dropped.
#include <utility>

#include "net/native_socket.hpp"

namespace net {

// Closes `socket` (close on POSIX, closesocket on Windows).
void close_native_socket(NativeSocket socket);

class UniqueSocket {
  public:
    UniqueSocket() = default;
    explicit UniqueSocket(NativeSocket socket) : socket_(socket) {}
    UniqueSocket(UniqueSocket&& other) noexcept : socket_(other.release()) {}
    UniqueSocket& operator=(UniqueSocket&& other) noexcept {
        // The argument runs first, so `other` has given up its handle before the old one here is
        // closed.
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueSocket(const UniqueSocket&) = delete;
    UniqueSocket& operator=(const UniqueSocket&) = delete;
    ~UniqueSocket() { reset(); }

    NativeSocket get() const { return socket_; }
    bool valid() const { return socket_ != INVALID_NATIVE_SOCKET; }
    NativeSocket release() { return std::exchange(socket_, INVALID_NATIVE_SOCKET); }
    // `socket` must not be the handle already held, which is closed before the new value is
    // stored.
    void reset(NativeSocket socket = INVALID_NATIVE_SOCKET) {
        if (valid()) close_native_socket(socket_);
        socket_ = socket;
    }

  private:
    NativeSocket socket_ = INVALID_NATIVE_SOCKET;
};

}  // namespace net
