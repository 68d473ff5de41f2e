#pragma once
// The name the client expects on the server's certificate: a DNS name, or an
// IP address literal when the host is given as one.
#include <optional>
#include <string>
#include <string_view>

namespace account_client {

struct ServerName {
    enum class Kind { DnsName, IpAddress } kind;
    std::string text;
};

// Letters, digits, '-' and '_' in dot-separated labels of 1 to 63 characters,
// no label starting or ending with '-', at most 253 characters, one optional
// trailing dot, and a last label that is not all digits (so that a mistyped
// IPv4 address is not taken for a name).
bool is_valid_dns_name(std::string_view name);

// The server name for `host`, or nothing when it is neither a DNS name nor an
// IPv4 or IPv6 address literal. A DNS name's trailing dot is dropped: the
// name is sent as SNI and checked against the certificate without it.
std::optional<ServerName> parse_server_name(std::string_view host);

}  // namespace account_client
