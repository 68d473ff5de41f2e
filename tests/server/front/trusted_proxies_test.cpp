// Which peers count as trusted fronts, for the forms `--trusted-proxy` takes.
#include "server/front/trusted_proxies.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using server::front::AddressRange;
using server::front::TrustedProxies;

TEST(AddressRange, RefusesWhatIsNoAddressOrPrefix) {
    for (const std::string& bad : std::vector<std::string>{
             "", "localhost", "192.0.2", "192.0.2.1/", "192.0.2.1/33", "192.0.2.1/-1",
             "192.0.2.1/+8", "192.0.2.1/8x", "192.0.2.1/ 8", "192.0.2.1/0008", "::1/129", "[::1]",
             "::1/", "192.0.2.1/8/8", "10.0.0.0/1000", std::string("10.0.0.1\0", 9)})
        EXPECT_FALSE(AddressRange::parse(bad).has_value()) << bad;
}

struct Case {
    std::vector<const char*> ranges;
    const char* peer;  // as "host:port"
    bool trusted;
};

TEST(TrustedProxies, TrustsPeersInsideItsRangesOnly) {
    const std::vector<Case> cases = {
        {{"127.0.0.1"}, "127.0.0.1:40000", true},
        {{"127.0.0.1"}, "127.0.0.2:40000", false},
        {{"127.0.0.1/32"}, "127.0.0.1:1", true},
        {{"10.0.0.0/8"}, "10.255.1.2:1", true},
        {{"10.0.0.0/8"}, "11.0.0.1:1", false},
        {{"192.168.4.0/23"}, "192.168.5.200:1", true},
        {{"192.168.4.0/23"}, "192.168.6.1:1", false},
        {{"192.168.4.0/22"}, "192.168.7.1:1", true},
        {{"0.0.0.0/0"}, "203.0.113.9:1", true},
        {{"0.0.0.0/0"}, "[::1]:1", false},
        {{"::1"}, "[::1]:1", true},
        {{"::1"}, "[::2]:1", false},
        {{"2001:db8::/32"}, "[2001:db8:ffff::1]:1", true},
        {{"2001:db8::/32"}, "[2001:db9::1]:1", false},
        {{"2001:db8::/33"}, "[2001:db8:8000::1]:1", false},
        {{"::/0"}, "[2001:db8::1]:1", true},
        {{"::/0"}, "127.0.0.1:1", false},
        // A dual-stack listener sees IPv4 peers as mapped IPv6 addresses.
        {{"127.0.0.1"}, "[::ffff:127.0.0.1]:1", true},
        {{"127.0.0.0/8"}, "[::ffff:128.0.0.1]:1", false},
        {{"10.0.0.1", "::1"}, "[::1]:1", true},
        {{"10.0.0.1", "::1"}, "10.0.0.1:1", true},
        {{"10.0.0.1", "::1"}, "10.0.0.2:1", false},
        {{}, "127.0.0.1:1", false},
    };
    for (const Case& c : cases) {
        std::vector<AddressRange> ranges;
        for (const char* text : c.ranges) {
            const auto range = AddressRange::parse(text);
            // Ends the test on a range that does not parse, because the next line dereferences it.
            ASSERT_TRUE(range.has_value()) << text;
            ranges.push_back(*range);
        }
        const auto peer = net::parse_socket_address(c.peer);
        ASSERT_TRUE(peer.has_value()) << c.peer;
        EXPECT_EQ(TrustedProxies(ranges).trusts(*peer), c.trusted)
            << c.peer << " against " << (c.ranges.empty() ? "nothing" : c.ranges.front());
    }
}

}  // namespace
