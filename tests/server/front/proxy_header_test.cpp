// The PROXY protocol header parser against hand-made headers of both forms:
// what it takes from the stream, which client it names, and what it refuses.
#include "server/front/proxy_header.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using server::front::MAX_PROXY_HEADER_BYTES;
using server::front::parse_proxy_header;
using server::front::ProxyHeader;
using Bytes = std::vector<unsigned char>;
using Status = ProxyHeader::Status;

// These twelve bytes open each version 2 header built here. The version and command byte therefore
// sits at index 12 and the family and transport byte at index 13, which the with_byte() cases
// below rely on.
const Bytes SIGNATURE = {0x0D, 0x0A, 0x0D, 0x0A, 0x00, 0x0D, 0x0A, 0x51, 0x55, 0x49, 0x54, 0x0A};
// The first bytes of a TLS ClientHello: what follows a header on the wire.
const Bytes CLIENT_HELLO = {0x16, 0x03, 0x01, 0x02, 0x00};

// Joins the parts in order. Braced byte lists can stand beside named constants, so a header can be
// written out piece by piece.
Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Signature, version/command byte, family/transport byte, payload length.
Bytes v2_fixed(unsigned char version_command, unsigned char family_transport, std::size_t payload) {
    // The length goes out high byte first: a payload of 36 becomes 0x00, 0x24. It is only
    // announced here; the caller appends the payload, or leaves it out to test what is decided
    // from the length alone.
    return concat({SIGNATURE,
                   {version_command, family_transport, static_cast<unsigned char>(payload >> 8),
                    static_cast<unsigned char>(payload & 0xFF)}});
}

// 192.0.2.1:56324 -> 198.51.100.2:443
const Bytes INET_BLOCK = {192, 0, 2, 1, 198, 51, 100, 2, 0xDC, 0x04, 0x01, 0xBB};
// [2001:db8::1]:50000 -> [2001:db8::2]:443
const Bytes INET6_BLOCK = {0x20, 0x01, 0x0d, 0xb8, 0,    0,    0,    0,    0,    0,    0,    0,
                           0,    0,    0,    1,    0x20, 0x01, 0x0d, 0xb8, 0,    0,    0,    0,
                           0,    0,    0,    0,    0,    0,    0,    2,    0xC3, 0x50, 0x01, 0xBB};
// A unique-id TLV (type 5) of four bytes, and an empty NOOP TLV (type 4).
const Bytes TLVS = {0x05, 0x00, 0x04, 'a', 'b', 'c', 'd', 0x04, 0x00, 0x00};

// 0x21 is version 2 with the PROXY command, and 0x11 is IPv4 over a stream. The 12 bytes are two
// 4-byte addresses and two 2-byte ports.
const Bytes V2_INET = concat({v2_fixed(0x21, 0x11, 12), INET_BLOCK});
// Here the second 0x21 is the family byte, IPv6 over a stream. Two 16-byte addresses and two ports
// make 36.
const Bytes V2_INET6 = concat({v2_fixed(0x21, 0x21, 36), INET6_BLOCK});
// The announced payload covers the TLVs as well: 12 + 10 = 22.
const Bytes V2_INET_TLVS = concat({v2_fixed(0x21, 0x11, 12 + TLVS.size()), INET_BLOCK, TLVS});
// The command nibble 0 means LOCAL, and with no payload the header is just its 16 fixed bytes.
const Bytes V2_LOCAL = v2_fixed(0x20, 0x00, 0);
const Bytes V1_TCP4 = text("PROXY TCP4 192.0.2.1 198.51.100.2 56324 443\r\n");

struct Accepted {
    // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char* name;
    Bytes header;
    std::string source;  // empty: names no client
};

class ValidHeader : public testing::TestWithParam<Accepted> {};

TEST_P(ValidHeader, NamesItsClientAndTakesOnlyItsOwnBytes) {
    const Accepted& c = GetParam();
    // With client bytes following directly, the reported length must still be that of the header
    // alone, since a caller uses it to know where the client's stream begins.
    const ProxyHeader whole = parse_proxy_header(concat({c.header, CLIENT_HELLO}));
    ASSERT_EQ(whole.status, Status::Parsed);
    EXPECT_EQ(whole.length, c.header.size());
    if (c.source.empty()) {
        EXPECT_FALSE(whole.source.has_value());
    } else {
        ASSERT_TRUE(whole.source.has_value());
        EXPECT_EQ(net::format_socket_address(*whole.source), c.source);
    }
    // Every shorter piece, as a slow front might send it, asks for more.
    for (std::size_t n = 0; n < c.header.size(); ++n) {
        // n starts at 0, so empty input must also ask for more, and it stops one byte short of the
        // complete header.
        const Bytes piece(c.header.begin(), c.header.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(parse_proxy_header(piece).status, Status::NeedMore) << "after " << n << " bytes";
    }
}

// A header can be valid and still name no client: LOCAL, the unspecified and Unix families, and
// UNKNOWN all parse with an empty source. The Unix block is 216 bytes, two paths of 108. The
// longest TCP6 line takes 104 bytes with its line end, within the 107 that the protocol allows for
// version 1.
INSTANTIATE_TEST_SUITE_P(
    Headers, ValidHeader,
    testing::Values(
        Accepted{"v2_ipv4", V2_INET, "192.0.2.1:56324"},
        Accepted{"v2_ipv6", V2_INET6, "[2001:db8::1]:50000"},
        Accepted{"v2_ipv4_with_tlvs", V2_INET_TLVS, "192.0.2.1:56324"},
        Accepted{"v2_local_health_check", V2_LOCAL, ""},
        // LOCAL ignores whatever address block comes with it.
        Accepted{"v2_local_with_addresses", concat({v2_fixed(0x20, 0x11, 12), INET_BLOCK}), ""},
        Accepted{"v2_proxy_unspec_family", v2_fixed(0x21, 0x00, 0), ""},
        Accepted{"v2_proxy_unix_family", concat({v2_fixed(0x21, 0x31, 216), Bytes(216, 0)}), ""},
        Accepted{"v1_tcp4", V1_TCP4, "192.0.2.1:56324"},
        Accepted{"v1_tcp6", text("PROXY TCP6 2001:db8::1 2001:db8::2 50000 443\r\n"),
                 "[2001:db8::1]:50000"},
        Accepted{"v1_unknown", text("PROXY UNKNOWN\r\n"), ""},
        Accepted{"v1_unknown_with_addresses",
                 text("PROXY UNKNOWN ffff:f...f:ffff ffff:f...f:ffff 65535 65535\r\n"), ""},
        Accepted{"v1_longest_line",
                 text("PROXY TCP6 ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff "
                      "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff 65535 65535\r\n"),
                 "[ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff]:65535"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Refused {
    const char* name;
    Bytes bytes;
};

// Invalid is a final answer, unlike NeedMore: these inputs must be refused even where more bytes
// could still arrive.
class InvalidHeader : public testing::TestWithParam<Refused> {};

TEST_P(InvalidHeader, IsRefused) {
    EXPECT_EQ(parse_proxy_header(GetParam().bytes).status, Status::Invalid);
}

// Takes its bytes by value, so the shared constant behind a case stays as it was. The index must
// lie inside the header, as nothing checks it.
Bytes with_byte(Bytes bytes, std::size_t at, unsigned char value) {
    bytes[at] = value;
    return bytes;
}

// Several cases turn on a few bytes. The overrunning TLV announces 4 value bytes, but the payload
// of 17 leaves it only 2 after the 12 address bytes and its 3-byte head; the cut head has 2 of
// those 3 bytes. In the last case 14 + 93 = 107 bytes come before the line end, so the line is
// already at the limit when its "\r\n" starts.
INSTANTIATE_TEST_SUITE_P(
    Headers, InvalidHeader,
    testing::Values(
        Refused{"tls_client_hello", CLIENT_HELLO},
        Refused{"http_request", text("GET / HTTP/1.0\r\n\r\n")},
        Refused{"wrong_signature_last_byte", with_byte(V2_INET, 11, 0x0B)},
        // Wrong from its first byte on: no need to wait for the rest.
        Refused{"wrong_signature_early", {0x0D, 0x0A, 0x0D, 0x0B}},
        Refused{"v2_version_1", with_byte(V2_INET, 12, 0x11)},
        Refused{"v2_unknown_command", with_byte(V2_INET, 12, 0x22)},
        Refused{"v2_datagram_transport", with_byte(V2_INET, 13, 0x12)},
        Refused{"v2_unknown_family", with_byte(V2_INET, 13, 0x41)},
        Refused{"v2_inet_block_too_short", concat({v2_fixed(0x21, 0x11, 8), Bytes(8, 1)})},
        Refused{"v2_inet6_block_too_short", concat({v2_fixed(0x21, 0x21, 12), INET_BLOCK})},
        // Decided from the fixed part alone: the rest is never waited for.
        Refused{"v2_oversized_tlvs", v2_fixed(0x21, 0x11, 0xFFFF)},
        Refused{"v2_just_over_the_cap",
                v2_fixed(0x21, 0x11, server::front::MAX_PROXY_V2_PAYLOAD_BYTES + 1)},
        Refused{"v2_tlv_overruns_header",
                concat({v2_fixed(0x21, 0x11, 12 + 5), INET_BLOCK, {0x05, 0x00, 0x04, 'a', 'b'}})},
        Refused{"v2_tlv_head_cut", concat({v2_fixed(0x21, 0x11, 12 + 2), INET_BLOCK, {0x05, 0}})},
        Refused{"v1_lower_case", text("proxy TCP4 192.0.2.1 198.51.100.2 56324 443\r\n")},
        Refused{"v1_unknown_protocol", text("PROXY TCP5 192.0.2.1 198.51.100.2 56324 443\r\n")},
        Refused{"v1_ipv6_in_tcp4", text("PROXY TCP4 2001:db8::1 198.51.100.2 56324 443\r\n")},
        Refused{"v1_ipv4_in_tcp6", text("PROXY TCP6 192.0.2.1 2001:db8::2 56324 443\r\n")},
        Refused{"v1_bad_address", text("PROXY TCP4 192.0.2.256 198.51.100.2 56324 443\r\n")},
        Refused{"v1_port_too_big", text("PROXY TCP4 192.0.2.1 198.51.100.2 65536 443\r\n")},
        Refused{"v1_port_not_a_number", text("PROXY TCP4 192.0.2.1 198.51.100.2 -1 443\r\n")},
        Refused{"v1_missing_field", text("PROXY TCP4 192.0.2.1 198.51.100.2 56324\r\n")},
        Refused{"v1_extra_field", text("PROXY TCP4 192.0.2.1 198.51.100.2 56324 443 x\r\n")},
        Refused{"v1_double_space", text("PROXY TCP4  192.0.2.1 198.51.100.2 56324 443\r\n")},
        Refused{"v1_no_line_end_in_time", text("PROXY UNKNOWN " + std::string(100, 'x'))},
        Refused{"v1_line_end_too_late", text("PROXY UNKNOWN " + std::string(93, 'x') + "\r\n")}),
    [](const auto& info) { return std::string(info.param.name); });

// An unfinished field must not be judged early: the "1" that ends the fourth piece is no address
// yet but may become one. The last piece lacks only its "\n".
TEST(ProxyHeader, WaitsForMoreOfAnUnfinishedTextLine) {
    for (const std::string partial : {"P", "PROXY", "PROXY ", "PROXY TCP4 192.0.2.1 1",
                                      "PROXY TCP4 192.0.2.1 198.51.100.2 56324 443\r"})
        EXPECT_EQ(parse_proxy_header(text(partial)).status, Status::NeedMore) << partial;
}

TEST(ProxyHeader, NeverNeedsMoreThanItsLongestHeader) {
    // The header announces the largest payload allowed, though only the 12 address bytes are there
    // so far; the TLV added below must fill the rest exactly, less its own 3-byte head.
    Bytes largest =
        concat({v2_fixed(0x21, 0x11, server::front::MAX_PROXY_V2_PAYLOAD_BYTES), INET_BLOCK});
    // The rest of the payload: one TLV that fills it.
    const std::size_t tlv = server::front::MAX_PROXY_V2_PAYLOAD_BYTES - 12 - 3;
    largest.insert(largest.end(), {0x04, static_cast<unsigned char>(tlv >> 8),
                                   static_cast<unsigned char>(tlv & 0xFF)});
    largest.resize(largest.size() + tlv, 0);
    // Ties the two limits together: 16 fixed bytes plus the largest payload must equal
    // MAX_PROXY_HEADER_BYTES. If one is changed without the other, the test stops here.
    ASSERT_EQ(largest.size(), MAX_PROXY_HEADER_BYTES);
    // With exactly the maximum number of bytes the parser must reach a decision; NeedMore here
    // would leave a reader with a buffer of that size stuck.
    const ProxyHeader header = parse_proxy_header(largest);
    EXPECT_EQ(header.status, Status::Parsed);
    EXPECT_EQ(header.length, MAX_PROXY_HEADER_BYTES);
}

}  // namespace
