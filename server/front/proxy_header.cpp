/*
 * Tells the two header forms apart by their first bytes and parses from the start on each call,
 * with no state kept between calls. The binary form is measured from its fixed part, and its
 * addresses are not looked at until the announced length has arrived; the text form is searched
 * for its line end. Both hand the source address on as network-order bytes to the same two
 * builders, and the length they return includes whatever the header carries after the addresses.
 */
#include "server/front/proxy_header.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace server::front {

namespace {

constexpr std::array<unsigned char, 12> V2_SIGNATURE = {0x0D, 0x0A, 0x0D, 0x0A, 0x00, 0x0D,
                                                        0x0A, 0x51, 0x55, 0x49, 0x54, 0x0A};
constexpr std::string_view V1_PREFIX = "PROXY ";

constexpr unsigned V2_VERSION = 2;
constexpr unsigned COMMAND_LOCAL = 0;
constexpr unsigned COMMAND_PROXY = 1;
constexpr unsigned FAMILY_UNSPEC = 0;
constexpr unsigned FAMILY_INET = 1;
constexpr unsigned FAMILY_INET6 = 2;
constexpr unsigned FAMILY_UNIX = 3;
constexpr unsigned TRANSPORT_STREAM = 1;

constexpr std::size_t INET_BLOCK_BYTES = 4 + 4 + 2 + 2;
constexpr std::size_t INET6_BLOCK_BYTES = 16 + 16 + 2 + 2;
constexpr std::size_t UNIX_BLOCK_BYTES = 108 + 108;
constexpr std::size_t TLV_HEAD_BYTES = 3;  // type, 16-bit length

ProxyHeader need_more() {
    return {ProxyHeader::Status::NeedMore, 0, std::nullopt};
}
ProxyHeader invalid() {
    return {ProxyHeader::Status::Invalid, 0, std::nullopt};
}
ProxyHeader parsed(std::size_t length, std::optional<net::SocketAddress> source = std::nullopt) {
    return {ProxyHeader::Status::Parsed, length, source};
}

// Whether the first bytes agree with `expected` as far as both go.
bool starts_like(std::span<const unsigned char> bytes, std::span<const unsigned char> expected) {
    // Too few bytes still agree if they match so far, so a header cut short is not refused. No
    // bytes at all agree with anything.
    const std::size_t n = std::min(bytes.size(), expected.size());
    return std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n),
                      expected.begin());
}

// The bytes 0x01 0x02 give 258.
std::uint16_t big_endian_16(const unsigned char* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

template <class Address>
net::SocketAddress socket_address(const Address& address) {
    net::SocketAddress result;
    std::memcpy(&result.storage, &address, sizeof address);
    result.length = sizeof address;
    return result;
}

// Address and port as they travel, in network order.
net::SocketAddress ipv4_source(const unsigned char* address, const unsigned char* port) {
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    std::memcpy(&v4.sin_addr, address, 4);
    std::memcpy(&v4.sin_port, port, 2);
    return socket_address(v4);
}

net::SocketAddress ipv6_source(const unsigned char* address, const unsigned char* port) {
    // Zeroed first, so that the fields the header does not carry, such as the scope, hold no stray
    // values.
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    std::memcpy(&v6.sin6_addr, address, 16);
    std::memcpy(&v6.sin6_port, port, 2);
    return socket_address(v6);
}

// The TLVs after the addresses must fill the rest exactly.
bool well_formed_tlvs(std::span<const unsigned char> tlvs) {
    while (!tlvs.empty()) {
        if (tlvs.size() < TLV_HEAD_BYTES) return false;
        // The length counts the value alone: a TLV that announces 2 takes 5 bytes in all.
        const std::size_t value = big_endian_16(tlvs.data() + 1);
        // The check above keeps this subtraction from wrapping, and this one keeps the step to the
        // next TLV inside the span.
        if (tlvs.size() - TLV_HEAD_BYTES < value) return false;
        tlvs = tlvs.subspan(TLV_HEAD_BYTES + value);
    }
    return true;
}

ProxyHeader parse_v2(std::span<const unsigned char> bytes) {
    // Once 16 bytes are there, the caller's comparison has covered the whole signature, so it is
    // not compared again here.
    if (bytes.size() < PROXY_V2_FIXED_BYTES) return need_more();
    // Each of the two bytes holds two fields, the first in its high half: 0x21 is version 2 with
    // command 1.
    const unsigned version = bytes[12] >> 4, command = bytes[12] & 0x0F;
    const unsigned family = bytes[13] >> 4, transport = bytes[13] & 0x0F;
    const std::size_t payload = big_endian_16(&bytes[14]);
    if (version != V2_VERSION || (command != COMMAND_LOCAL && command != COMMAND_PROXY))
        return invalid();
    if (payload > MAX_PROXY_V2_PAYLOAD_BYTES) return invalid();
    // For IPv4 without TLVs this is 16 + 12 = 28.
    const std::size_t length = PROXY_V2_FIXED_BYTES + payload;
    if (bytes.size() < length) return need_more();
    // A health check of the front itself: the connection is the front's own.
    if (command == COMMAND_LOCAL) return parsed(length);

    const auto rest = bytes.subspan(PROXY_V2_FIXED_BYTES, payload);
    if (family == FAMILY_UNSPEC) return parsed(length);  // the front knows no client address
    // The paths are checked for size and skipped: such a header is valid but names no source.
    if (family == FAMILY_UNIX) {
        if (payload < UNIX_BLOCK_BYTES || !well_formed_tlvs(rest.subspan(UNIX_BLOCK_BYTES)))
            return invalid();
        return parsed(length);
    }
    // The families answered above pass with any transport; an address is taken as the client's
    // only for a stream.
    if (transport != TRANSPORT_STREAM) return invalid();
    if (family == FAMILY_INET) {
        if (payload < INET_BLOCK_BYTES || !well_formed_tlvs(rest.subspan(INET_BLOCK_BYTES)))
            return invalid();
        // Both addresses come before both ports, so the source port is at 4 + 4 = 8.
        return parsed(length, ipv4_source(&rest[0], &rest[8]));
    }
    if (family == FAMILY_INET6) {
        if (payload < INET6_BLOCK_BYTES || !well_formed_tlvs(rest.subspan(INET6_BLOCK_BYTES)))
            return invalid();
        // Here the source port follows two 16-byte addresses, at 32.
        return parsed(length, ipv6_source(&rest[0], &rest[32]));
    }
    return invalid();
}

// Empty fields are kept: two spaces in a row give an extra field, which makes the count of five
// fail.
std::vector<std::string_view> split_on_spaces(std::string_view text) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t space = text.find(' ');
        fields.push_back(text.substr(0, space));
        if (space == std::string_view::npos) return fields;
        text.remove_prefix(space + 1);
    }
}

// "TCP4 SOURCE DESTINATION SOURCE-PORT DESTINATION-PORT" or "UNKNOWN ...",
// the text after "PROXY ".
ProxyHeader parse_v1_fields(std::string_view line, std::size_t length) {
    // Whatever follows the word is skipped unread, and no source is given.
    if (line == "UNKNOWN" || line.starts_with("UNKNOWN ")) return parsed(length);
    const auto fields = split_on_spaces(line);
    if (fields.size() != 5) return invalid();
    int family;
    if (fields[0] == "TCP4") {
        family = AF_INET;
    } else if (fields[0] == "TCP6") {
        family = AF_INET6;
    } else {
        return invalid();
    }
    const auto source_port = net::parse_port(fields[3]);
    if (!source_port || !net::parse_port(fields[4])) return invalid();
    // Copied because inet_pton needs a terminated string, which a view into the line is not. The
    // destination is only checked, never returned.
    const std::string source(fields[1]), destination(fields[2]);
    // Room for either family; an IPv4 address fills just the first 4 bytes.
    unsigned char source_bytes[16], destination_bytes[16];
    if (inet_pton(family, source.c_str(), source_bytes) != 1 ||
        inet_pton(family, destination.c_str(), destination_bytes) != 1)
        return invalid();
    // Back to network order, because the builders copy the port's bytes as they stand.
    const std::uint16_t port = htons(*source_port);
    const auto* port_bytes = reinterpret_cast<const unsigned char*>(&port);
    return parsed(length, family == AF_INET ? ipv4_source(source_bytes, port_bytes)
                                            : ipv6_source(source_bytes, port_bytes));
}

ProxyHeader parse_v1(std::span<const unsigned char> bytes) {
    // Cut to the longest line allowed, so a line end that comes later does not count.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()),
                                std::min(bytes.size(), MAX_PROXY_V1_LINE_BYTES));
    const std::size_t end = text.find("\r\n");
    // With 106 bytes and no line end the rest may still come; with 107 the line is already too
    // long.
    if (end == std::string_view::npos)
        return text.size() < MAX_PROXY_V1_LINE_BYTES ? need_more() : invalid();
    if (end < V1_PREFIX.size()) return invalid();
    // The length adds 2 for the line end, which the fields leave out.
    return parse_v1_fields(text.substr(V1_PREFIX.size(), end - V1_PREFIX.size()), end + 2);
}

}  // namespace

ProxyHeader parse_proxy_header(std::span<const unsigned char> bytes) {
    // Nothing read yet would agree with both forms, so the choice has to wait.
    if (bytes.empty()) return need_more();
    // The forms differ in their first byte, so one byte is enough to choose between them.
    if (starts_like(bytes, V2_SIGNATURE)) return parse_v2(bytes);
    const std::span<const unsigned char> v1_prefix(
        reinterpret_cast<const unsigned char*>(V1_PREFIX.data()), V1_PREFIX.size());
    if (starts_like(bytes, v1_prefix)) {
        if (bytes.size() < V1_PREFIX.size()) return need_more();
        return parse_v1(bytes);
    }
    return invalid();
}

}  // namespace server::front
