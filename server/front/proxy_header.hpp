#pragma once
// The PROXY protocol header that a TCP front (HAProxy's send-proxy-v2, or the
// older text form) puts before the client's own bytes, naming the client the
// front accepted. Parsing is incremental: give it the bytes read so far and
// it says whether they make a whole header, need more, or can never be one.
#include <cstddef>
#include <optional>
#include <span>

#include "net/socket_address.hpp"

namespace server::front {

// The binary form's fixed part: signature, version and command, family,
// length of the rest.
inline constexpr std::size_t PROXY_V2_FIXED_BYTES = 16;
// The most the binary form's variable part may hold: the longest addresses
// (two UNIX paths, 216 bytes) and room for the TLVs a front adds. A header
// announcing more is refused from its fixed part, before it is read.
inline constexpr std::size_t MAX_PROXY_V2_PAYLOAD_BYTES = 1024;
// The text form's longest line, "\r\n" included.
inline constexpr std::size_t MAX_PROXY_V1_LINE_BYTES = 107;
// No header is longer than this: reading this much is always enough to decide.
inline constexpr std::size_t MAX_PROXY_HEADER_BYTES =
    PROXY_V2_FIXED_BYTES + MAX_PROXY_V2_PAYLOAD_BYTES;

struct ProxyHeader {
    enum class Status { Parsed, NeedMore, Invalid };
    Status status = Status::NeedMore;
    // Parsed: how many of the bytes the header takes; the client's own
    // bytes start right after.
    std::size_t length = 0;
    // Parsed: the client's address and port. Nothing when the header names
    // no client (the LOCAL command of health checks, an unknown family):
    // the connection's own peer then stays the client.
    std::optional<net::SocketAddress> source;
};

// Reads the header at the start of `bytes` (either form). Bytes past the
// header are not looked at.
ProxyHeader parse_proxy_header(std::span<const unsigned char> bytes);

}  // namespace server::front
