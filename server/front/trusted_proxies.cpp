#include "server/front/trusted_proxies.hpp"

#include <algorithm>
#include <cstring>
#include <string>

namespace server::front {

namespace {

constexpr unsigned char IPV4_MAPPED_PREFIX[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};

bool leading_bits_equal(const unsigned char* a, const unsigned char* b, unsigned bits) {
    const unsigned whole = bits / 8, rest = bits % 8;
    if (std::memcmp(a, b, whole) != 0) return false;
    // Besides being done, this keeps a full-length prefix from reading the byte past the address.
    if (rest == 0) return true;
    // For 20 bits, two bytes are compared whole and the third under the mask 0xF0. With 0 bits any
    // address matches.
    const auto mask = static_cast<unsigned char>(0xFF << (8 - rest));
    return (a[whole] & mask) == (b[whole] & mask);
}

std::optional<unsigned> parse_prefix(std::string_view text, unsigned most) {
    // Three digits are enough for 128 and keep the value from overflowing.
    if (text.empty() || text.size() > 3) return std::nullopt;
    unsigned value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > most) return std::nullopt;
    return value;
}

}  // namespace

std::optional<AddressRange> AddressRange::parse(std::string_view text) {
    const std::size_t slash = text.find('/');
    const std::string address(text.substr(0, slash));
    // inet_pton would stop at the zero byte and ignore what follows it.
    if (address.find('\0') != std::string::npos) return std::nullopt;
    AddressRange range;
    if (inet_pton(AF_INET, address.c_str(), range.bytes.data()) == 1) {
        range.family = AF_INET;
    } else if (inet_pton(AF_INET6, address.c_str(), range.bytes.data()) == 1) {
        range.family = AF_INET6;
    } else {
        return std::nullopt;
    }
    const unsigned most = range.family == AF_INET ? 32 : 128;
    // An address without a slash stands for itself alone.
    range.prefix = most;
    if (slash != std::string_view::npos) {
        const auto prefix = parse_prefix(text.substr(slash + 1), most);
        if (!prefix) return std::nullopt;
        range.prefix = *prefix;
    }
    return range;
}

bool TrustedProxies::trusts(const net::SocketAddress& peer) const {
    const unsigned char* v4 = nullptr;
    const unsigned char* v6 = nullptr;
    sockaddr_in in4;
    sockaddr_in6 in6;
    if (peer.family() == AF_INET && peer.length >= sizeof in4) {
        std::memcpy(&in4, &peer.storage, sizeof in4);
        v4 = reinterpret_cast<const unsigned char*>(&in4.sin_addr);
    } else if (peer.family() == AF_INET6 && peer.length >= sizeof in6) {
        std::memcpy(&in6, &peer.storage, sizeof in6);
        v6 = reinterpret_cast<const unsigned char*>(&in6.sin6_addr);
        if (std::memcmp(v6, IPV4_MAPPED_PREFIX, sizeof IPV4_MAPPED_PREFIX) == 0)
            v4 = v6 + sizeof IPV4_MAPPED_PREFIX;
    }
    // With no ranges, or a peer of another family, the answer is false.
    return std::any_of(ranges_.begin(), ranges_.end(), [&](const AddressRange& range) {
        if (range.family == AF_INET && v4)
            return leading_bits_equal(range.bytes.data(), v4, range.prefix);
        if (range.family == AF_INET6 && v6)
            return leading_bits_equal(range.bytes.data(), v6, range.prefix);
        return false;
    });
}

}  // namespace server::front
