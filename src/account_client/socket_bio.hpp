#pragma once
// An OpenSSL BIO over a connected non-blocking socket, through the socket
// layer: a peer that has gone away gives a failed write instead of a SIGPIPE
// that would end the whole program. The signal's disposition is left alone,
// so programs the launcher starts do not inherit an ignored SIGPIPE. The TLS
// engine sees the same bytes on every platform.
#include <openssl/bio.h>

#include "net/native_socket.hpp"

namespace account_client {

// A new BIO that reads and writes `socket` without owning it; nullptr on failure.
BIO* new_socket_bio(net::NativeSocket socket);

}  // namespace account_client
