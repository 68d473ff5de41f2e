// Where the client connects: the server name, the target's addresses, and
// the connect that tries them in turn.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>

#include "account_client/account_requests.hpp"
#include "account_client/server_name.hpp"
#include "account_client/tcp_connect.hpp"
#include "support/test_sockets.hpp"
#include "support/tls_test_server.hpp"

using account_client::AccountEndpoint;
using account_client::AccountRequestOutcome;
using account_client::connect_first;
using account_client::connection_target;
using account_client::create_account;
using account_client::parse_server_name;
using account_client::resolve_connection_target;
using account_client::ServerName;

namespace {

using namespace std::chrono_literals;

struct NameCase {
    const char* host;
    // Empty when the host must be rejected.
    std::optional<ServerName::Kind> kind;
    const char* name = nullptr;  // the name sent and checked, when not the host itself
};

TEST(ServerNames, DnsNamesAddressesAndNeither) {
    // A DNS label may have at most 63 characters, so this one and the next lie on either side of
    // the limit.
    const std::string long_label(63, 'a');
    const std::string too_long_label(64, 'a');
    // Grows by 8 characters a turn to 256, and "com" makes it 259, over the 253 that a DNS name
    // may have. Its labels are only 7 characters long, so the total length is the one reason to
    // reject it.
    std::string too_long_name;
    while (too_long_name.size() < 254) too_long_name += "abcdefg.";
    too_long_name += "com";
    using K = ServerName::Kind;
    // Ports and brackets are rejected here because they belong to the connection target, not to
    // the server name. A trailing dot is accepted but dropped from the resulting name.
    const std::vector<NameCase> cases = {
        {"localhost", K::DnsName},
        {"accounts.zelquin-ruzevu.net", K::DnsName},
        {"accounts.example.org.", K::DnsName, "accounts.example.org"},
        {"_srv.example", K::DnsName},
        {"xn--bcher-kva.example", K::DnsName},
        {"127.0.0.1", K::IpAddress},
        {"::1", K::IpAddress},
        {"2001:db8::7", K::IpAddress},
        {"", std::nullopt},
        {".", std::nullopt},
        {"a..b", std::nullopt},
        {"-lead.example", std::nullopt},
        {"trail-.example", std::nullopt},
        {"bad host", std::nullopt},
        {"host:6678", std::nullopt},
        {"[::1]", std::nullopt},
        {"b\xC3\xBC"
         "cher.example",
         std::nullopt},
        {"999.1.1.1", std::nullopt},  // all-digit last label, and no address
        {"1.2.3", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto name = parse_server_name(c.host);
        // Stops at the first case that is wrongly accepted or rejected, so that *c.kind below is
        // read only when it holds a value.
        ASSERT_EQ(name.has_value(), c.kind.has_value()) << c.host;
        if (name) {
            EXPECT_EQ(name->kind, *c.kind) << c.host;
            EXPECT_EQ(name->text, c.name != nullptr ? c.name : c.host);
        }
    }
    EXPECT_TRUE(parse_server_name(long_label + ".example"));
    EXPECT_FALSE(parse_server_name(too_long_label + ".example"));
    EXPECT_FALSE(parse_server_name(too_long_name));
    // The explicit length of 10 keeps the NUL and the "host" after it in the string. Read as a C
    // string it would be just "local", a valid name.
    EXPECT_FALSE(parse_server_name(std::string("local\0host", 10)));
}

// Returns the addresses as text for easy comparison. A failed resolution and an empty list both
// give an empty vector, so the tests for bad targets call resolve_connection_target directly.
std::vector<std::string> resolved(std::string_view target) {
    std::vector<std::string> out;
    if (const auto addresses = resolve_connection_target(target, net::Deadline::after(10s)))
        for (const auto& a : *addresses) out.push_back(net::format_socket_address(a));
    return out;
}

TEST(ConnectionTarget, LiteralAddressesAndPorts) {
    EXPECT_EQ(connection_target("localhost", 6678), "localhost:6678");
    EXPECT_EQ(resolved("127.0.0.1:6678"), (std::vector<std::string>{"127.0.0.1:6678"}));
    EXPECT_EQ(resolved("[::1]:443"), (std::vector<std::string>{"[::1]:443"}));
    // 0 and 65535 are the two ends of the port range; 65536 is among the bad targets below.
    EXPECT_EQ(resolved("10.1.2.3:0"), (std::vector<std::string>{"10.1.2.3:0"}));
    EXPECT_EQ(resolved("10.1.2.3:65535"), (std::vector<std::string>{"10.1.2.3:65535"}));
    // An unbracketed IPv6 host is split at the last colon.
    EXPECT_EQ(resolved("::1:6678"), (std::vector<std::string>{"[::1]:6678"}));
    // The port must be there and consist of digits only: a sign, a trailing letter or an empty
    // port fails the whole target, even when the host part is good.
    for (std::string_view bad : {"10.1.2.3:65536", "10.1.2.3:", "10.1.2.3:-1", "10.1.2.3:+1",
                                 "10.1.2.3:66a", "10.1.2.3", "localhost:99999", "localhost"})
        EXPECT_FALSE(resolve_connection_target(bad, net::Deadline::after(10s))) << bad;
}

TEST(ConnectionTarget, HostNamesGoThroughTheResolver) {
    const auto names = resolved("localhost:6678");
    ASSERT_FALSE(names.empty());
    // Which of the two addresses appear, and in what order, depends on the machine's
    // configuration, so either is accepted.
    for (const auto& n : names) EXPECT_TRUE(n == "127.0.0.1:6678" || n == "[::1]:6678") << n;
    // The top-level domain "invalid" is reserved and never names a real host.
    EXPECT_FALSE(resolve_connection_target("no-such-host.invalid:6678", net::Deadline::after(10s)));
}

using TcpListener = test_support::LoopbackListener;

TEST(ConnectFirst, TriesAddressesInTurnUntilOneAccepts) {
    TcpListener refusing;
    // The address is noted while the listener is open. Once it is closed, connecting to that port
    // is refused, which gives a first address that fails quickly.
    const net::SocketAddress refused = refusing.address();
    refusing.close();
    TcpListener accepting;

    const net::UniqueSocket socket =
        connect_first({refused, accepting.address()}, 2s, net::Deadline::after(10s));
    ASSERT_TRUE(socket.valid());
    // The connection waiting in this listener's queue shows which address the socket reached.
    EXPECT_TRUE(accepting.has_pending_connection());
    EXPECT_FALSE(test_support::inherited_by_started_programs(socket.get()))
        << "inherited by child processes";
    int nodelay = 0;
    socklen_t size = sizeof nodelay;
    // Winsock declares the value parameter as char* and POSIX as void*, so the cast suits both.
    ASSERT_EQ(::getsockopt(socket.get(), IPPROTO_TCP, TCP_NODELAY,
                           reinterpret_cast<char*>(&nodelay), &size),
              0);
    EXPECT_NE(nodelay, 0) << "small writes would wait for the peer's delayed ACK";
}

TEST(ConnectFirst, FailsWhenNoAddressAccepts) {
    TcpListener refusing;
    const net::SocketAddress refused = refusing.address();
    refusing.close();
    EXPECT_FALSE(connect_first({refused, refused}, 2s, net::Deadline::after(10s)).valid());
    // With no addresses to try, the result is an invalid socket, the same as when each one
    // refuses.
    EXPECT_FALSE(connect_first({}, 2s, net::Deadline::after(10s)).valid());
}

// A listener whose accept queue is full leaves further connects pending: the
// kernel drops their SYNs, as with a host that does not answer.
TEST(ConnectFirst, GivesUpOnAnAddressThatDoesNotAnswerAndTriesTheNext) {
    TcpListener full(AF_INET, 0);
    const net::UniqueSocket filler = connect_first({full.address()}, 2s, net::Deadline::after(10s));
    ASSERT_TRUE(filler.valid());
    // A trial run: where the stack accepts this further connection, the listener cannot stand in
    // for a silent host, and the test is skipped.
    if (connect_first({full.address()}, 300ms, net::Deadline::after(10s)).valid())
        GTEST_SKIP() << "this network stack completes connections beyond the accept queue";

    TcpListener accepting;
    const auto started = std::chrono::steady_clock::now();
    // The 300 ms apply to each address and the 10 s to the whole call, so the silent address uses
    // up only its own share and leaves time for the second.
    const net::UniqueSocket socket =
        connect_first({full.address(), accepting.address()}, 300ms, net::Deadline::after(10s));
    EXPECT_TRUE(socket.valid());
    EXPECT_TRUE(accepting.has_pending_connection());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

// A resolver that only counts the names it is asked for and knows none.
struct CountingResolver {
    // Shared with each resolver made below, so the count stays valid however often the endpoint
    // copies the function. It is atomic because a lookup may run on another thread.
    std::shared_ptr<std::atomic<int>> lookups = std::make_shared<std::atomic<int>>(0);
    net::HostResolver resolver() const {
        return [count = lookups](const std::string&,
                                 std::uint16_t) -> std::optional<net::AddressList> {
            ++*count;
            return std::nullopt;
        };
    }
};

TEST(AccountEndpointChecks, BadServerNameFailsBeforeAnyLookupOrConnection) {
    TcpListener listener;
    CountingResolver counting;
    AccountEndpoint endpoint;
    endpoint.port = listener.port();
    endpoint.resolver = counting.resolver();
    // Four labels of 63 characters, each just within the label limit, with three dots and ".e"
    // make 257 characters, too long as a whole.
    const std::string too_long = std::string(63, 'a') + "." + std::string(63, 'b') + "." +
                                 std::string(63, 'c') + "." + std::string(63, 'd') + ".e";
    for (const std::string& host :
         {std::string(""), std::string("bad host"), std::string("exa mple.com"),
          std::string("a..example"), std::string("localhost:1"), std::string("[127.0.0.1]"),
          std::string("local\xC3\xA4host"), std::string("-lead.example"),
          std::string("trail-.example"), std::string(".example"), std::string("example.org.."),
          std::string("10.0.0.300"), std::string(64, 'a') + ".example", too_long,
          std::string("evil.example\0.org", 17), std::string("a.example/path")}) {
        endpoint.host = host;
        EXPECT_EQ(create_account("abcd", "s3cret", endpoint),
                  (AccountRequestOutcome{false, "Connection failed"}))
            << host;
        // A failed lookup would give the same "Connection failed", so only the count shows that
        // the name was turned down before the resolver was asked. Checking it inside the loop ties
        // a failure to its host.
        EXPECT_EQ(counting.lookups->load(), 0) << "resolver asked for \"" << host << "\"";
    }
    // One check after the loop is enough: nothing accepts from this listener, so a connection made
    // for any of the hosts would still be waiting.
    EXPECT_FALSE(listener.has_pending_connection());

    // A valid name does go to the resolver (which knows it not).
    endpoint.host = "accounts.example.org";
    EXPECT_EQ(create_account("abcd", "s3cret", endpoint),
              (AccountRequestOutcome{false, "Connection failed"}));
    // Also proves that the counter is really connected, without which the zeros above would mean
    // nothing.
    EXPECT_EQ(counting.lookups->load(), 1);
}

// Port 1 is there only because a target needs a port; nothing connects to it.
bool localhost_resolves_to_both_families() {
    std::set<int> families;
    if (const auto addresses = resolve_connection_target("localhost:1", net::Deadline::after(10s)))
        for (const auto& a : *addresses) families.insert(a.storage.ss_family);
    return families.count(AF_INET) && families.count(AF_INET6);
}

// The parameter picks the address family the server listens on: true for IPv6, false for IPv4.
class DualStackLocalhost : public ::testing::TestWithParam<bool> {};

// With "localhost" naming both ::1 and 127.0.0.1 and the server on only one
// of them, whichever comes first in the resolver's order may refuse; the
// other is tried and the exchange succeeds.
TEST_P(DualStackLocalhost, ExchangeReachesTheOneAddressListening) {
    if (!localhost_resolves_to_both_families())
        GTEST_SKIP() << "localhost does not resolve to both 127.0.0.1 and ::1 here (/etc/hosts)";
    TestServerOptions options{.identity = make_self_signed({}, make_key(KeyType::EcP256))};
    options.listen_on_ipv6 = GetParam();
    // Copied out before the next line moves the options, and the identity with them, into the
    // server. The client needs this certificate as its trust anchor.
    const protocol::Bytes anchor = options.identity.der();
    TlsTestServer server(std::move(options), reply(true, "Account created"));
    EXPECT_EQ(create_account("abcd", "s3cret", test_endpoint(server.port(), anchor)),
              (AccountRequestOutcome{true, "Account created"}));
}

INSTANTIATE_TEST_SUITE_P(Listening, DualStackLocalhost, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Ipv6Only" : "Ipv4Only"; });

}  // namespace
