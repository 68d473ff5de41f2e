#pragma once
// The fronts (`--trusted-proxy ADDRESS[/PREFIX]`) whose connections start with
// a PROXY protocol header naming the real client. Only their headers are
// believed: anyone else could name any address they like.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "net/socket_address.hpp"

namespace server::front {

// One address or network: IPv4 ("192.0.2.1", "10.0.0.0/8") or IPv6
// ("::1", "2001:db8::/32"). Without a prefix, the single address.
struct AddressRange {
    int family = 0;  // AF_INET or AF_INET6
    std::array<unsigned char, 16> bytes{};
    unsigned prefix = 0;  // leading bits that must match

    // Nothing when `text` is no numeric address or its prefix is too long
    // for the family, empty, or not a plain decimal number.
    static std::optional<AddressRange> parse(std::string_view text);
};

class TrustedProxies {
  public:
    TrustedProxies() = default;
    explicit TrustedProxies(std::vector<AddressRange> ranges) : ranges_(std::move(ranges)) {}

    bool empty() const { return ranges_.empty(); }
    // Whether a connection from `peer` comes from a trusted front. An IPv4
    // peer seen as an IPv4-mapped IPv6 address (on a dual-stack listener)
    // matches the IPv4 ranges.
    bool trusts(const net::SocketAddress& peer) const;

  private:
    std::vector<AddressRange> ranges_;
};

}  // namespace server::front
