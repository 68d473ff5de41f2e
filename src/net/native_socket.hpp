#pragma once
// The operating system's handle of a socket: a file descriptor on POSIX, a
// SOCKET (an unsigned pointer-sized integer) on Windows. Only the type is
// named here, so that holding a socket does not pull in the system headers.
#include <cstdint>

namespace net {

#ifdef _WIN32
using NativeSocket = std::uintptr_t;                                     // SOCKET
inline constexpr NativeSocket INVALID_NATIVE_SOCKET = ~NativeSocket{0};  // INVALID_SOCKET
#else
using NativeSocket = int;
inline constexpr NativeSocket INVALID_NATIVE_SOCKET = -1;
#endif

}  // namespace net
