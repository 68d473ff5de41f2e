#pragma once
// Takes a PROXY protocol header off a non-blocking socket without waiting and
// without taking any byte past it: what follows belongs to the TLS handshake.
#include <vector>

#include "server/front/proxy_header.hpp"

namespace server::front {

// Reads what has arrived into `buffer` (the header's bytes so far, kept
// between calls). Parsed: the header is whole and consumed. NeedMore: call
// again when the socket is readable. Invalid: the bytes can be no header,
// or the peer closed or failed before it sent one.
ProxyHeader read_proxy_header(int socket, std::vector<unsigned char>& buffer);

}  // namespace server::front
