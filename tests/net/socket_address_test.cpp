// host:port texts as the client and the server both read them.
#include "net/socket_address.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Runs a table of host:port texts through split_host_port, then gives a parsed IPv4 and IPv6
// address a new port and compares the formatted texts.
struct SplitCase {
    std::string text;
    std::optional<std::string> host;  // nothing: refused
    std::uint16_t port = 0;
};

TEST(SplitHostPort, SplitsAtTheLastColonAndChecksThePort) {
    // Port 65535 is accepted and 65536 refused, while leading zeros are allowed: 00080 gives 80.
    // The last text is built with its length, 8, because a plain C string would end at the zero
    // byte after "lo".
    const std::vector<SplitCase> cases = {
        {"localhost:6678", "localhost", 6678},
        {"accounts.example.org.:443", "accounts.example.org.", 443},
        {"[::1]:0", "[::1]", 0},
        {"::1:65535", "::1", 65535},
        {":6678", "", 6678},
        {"host:00080", "host", 80},
        {"host:65536", std::nullopt},
        {"host:", std::nullopt},
        {"host:+1", std::nullopt},
        {"host:-1", std::nullopt},
        {"host:0x10", std::nullopt},
        {"host:123456", std::nullopt},
        {"host", std::nullopt},
        {std::string("lo\0st:80", 8), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parts = net::split_host_port(c.text);
        // Both sides must agree on whether there is a result before the host is compared;
        // otherwise *c.host could read an empty optional.
        ASSERT_EQ(parts.has_value(), c.host.has_value()) << c.text;
        if (parts) {
            EXPECT_EQ(parts->host, *c.host) << c.text;
            EXPECT_EQ(parts->port, c.port) << c.text;
        }
    }
}

TEST(SocketAddressWithPort, KeepsTheAddressAndSetsThePort) {
    const auto v4 = net::parse_socket_address("10.1.2.3:1");
    const auto v6 = net::parse_socket_address("[2001:db8::7]:1");
    ASSERT_TRUE(v4 && v6);
    // Both addresses start with port 1, so a port left unchanged shows up in the formatted text.
    const auto moved4 = net::socket_address_with_port(v4->get(), v4->length, 6678);
    const auto moved6 = net::socket_address_with_port(v6->get(), v6->length, 6678);
    ASSERT_TRUE(moved4 && moved6);
    EXPECT_EQ(net::format_socket_address(*moved4), "10.1.2.3:6678");
    EXPECT_EQ(net::format_socket_address(*moved6), "[2001:db8::7]:6678");
    // A length that does not match the family is refused.
    EXPECT_FALSE(net::socket_address_with_port(v4->get(), v4->length - 1, 6678));
    EXPECT_FALSE(net::socket_address_with_port(nullptr, 0, 6678));
}

}  // namespace
