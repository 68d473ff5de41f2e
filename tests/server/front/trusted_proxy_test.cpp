// A server behind a trusted front (--trusted-proxy 127.0.0.1): the client
// that a connection's PROXY header names is the one the request limit, the
// connection cap and the log see; a front's connection without a valid
// header is closed, and a header from anyone else is not believed.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/running_server.hpp"

namespace server::front {

namespace {

constexpr std::uint32_t kUntrusted = 0x7F000004;  // 127.0.0.4
constexpr std::string_view kTooManyAttempts = "Too many attempts, please try again later";

std::string v1_header(const std::string& client, int port) {
    return "PROXY TCP4 " + client + " 127.0.0.1 " + std::to_string(port) + " 6678\r\n";
}

// The binary form, as HAProxy's send-proxy-v2 writes it, for an IPv4 client.
std::string v2_header(const unsigned char (&client)[4], int port) {
    std::string header("\r\n\r\n\0\r\nQUIT\n\x21\x11\x00\x0c", 16);
    header.append(reinterpret_cast<const char*>(client), 4);
    header.append("\x7f\x00\x00\x01", 4);
    header.push_back(static_cast<char>(port >> 8));
    header.push_back(static_cast<char>(port & 0xFF));
    header.append("\x1a\x16", 2);
    return header;
}

class TrustedProxyTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(server_.started()) << server_.start_log(); }
    void TearDown() override { EXPECT_EQ(server_.process().stop(), 0) << server_.process().log(); }
    TlsClientConfig through_front(std::string header) const {
        TlsClientConfig config = server_.client();
        config.preamble = std::move(header);
        return config;
    }
    std::optional<protocol::AccountResponse> create(const TlsClientConfig& config,
                                                    const std::string& name) {
        return create_account(server_.port(), config, name, "a password");
    }
    ServerProcess& process() { return server_.process(); }

    RunningServer server_{{"--trusted-proxy", "10.9.0.0/16", "--trusted-proxy", "127.0.0.1",
                           "--requests-per-address", "2", "--max-connections-per-address", "2",
                           "--penalty-ms", "0", "--request-timeout-ms", "2000"}};
};

TEST_F(TrustedProxyTest, TheClientTheHeaderNamesIsLimitedAndLoggedNotTheFront) {
    const auto seven = through_front(v1_header("192.0.2.7", 5555));
    const unsigned char eight[4] = {192, 0, 2, 8};
    const auto other = through_front(v2_header(eight, 6000));

    for (const char* name : {"proxied one", "proxied two"}) {
        const auto reply = create(seven, name);
        ASSERT_TRUE(reply) << process().log();
        EXPECT_EQ(reply->message, "Account created");
    }
    const auto refused = create(seven, "proxied three");
    ASSERT_TRUE(refused) << process().log();
    EXPECT_EQ(refused->message, kTooManyAttempts);
    // Every client came through the same front, yet the next one is served.
    const auto served = create(other, "proxied four");
    ASSERT_TRUE(served) << process().log();
    EXPECT_EQ(served->message, "Account created");

    ASSERT_TRUE(process().wait_for_log("outcome=created peer=192.0.2.8:6000")) << process().log();
    const std::string log = process().log();
    EXPECT_EQ(count_occurrences(log, "outcome=created peer=192.0.2.7:5555"), 2u) << log;
    EXPECT_EQ(count_occurrences(log, "outcome=throttled-address peer=192.0.2.7:5555"), 1u) << log;
    EXPECT_EQ(count_occurrences(log, "peer=127.0.0.1"), 0u) << log;
}

TEST_F(TrustedProxyTest, AFrontsConnectionWithoutAValidHeaderIsClosedAndLogged) {
    // TLS at once, as from a front that does not send the header.
    EXPECT_FALSE(TlsTestConnection::open(server_.port(), server_.client()));
    // Something that is no header.
    EXPECT_FALSE(TlsTestConnection::open(server_.port(), through_front("GET / HTTP/1.0\r\n\r\n")));
    // A header that breaks off, then silence until the request time is up.
    const net::UniqueSocket silent = connect_loopback(server_.port());
    ASSERT_TRUE(silent.valid());
    ASSERT_EQ(::send(silent.get(), "PROXY TCP4 ", 11, 0), 11);
    const auto rest = read_until_closed(silent.get());
    ASSERT_TRUE(rest) << "still open";
    EXPECT_TRUE(rest->empty());

    EXPECT_TRUE(process().wait_for_log("outcome=bad-proxy-header peer=127.0.0.1:", 3))
        << process().log();
    EXPECT_EQ(count_occurrences(process().log(), "kind=unknown outcome=bad-proxy-header"), 3u);
}

TEST_F(TrustedProxyTest, TheConnectionCapCountsTheClientTheHeaderNames) {
    // Two connections of 192.0.2.20 stay open: their headers are in, their
    // handshakes not yet.
    std::vector<net::UniqueSocket> holding;
    for (const int port : {4000, 4003}) {
        holding.push_back(connect_loopback(server_.port()));
        ASSERT_TRUE(holding.back().valid());
        const std::string header = v1_header("192.0.2.20", port);
        ASSERT_EQ(::send(holding.back().get(), header.data(), header.size(), 0),
                  static_cast<ssize_t>(header.size()));
    }
    // Let the server read those headers before the next connection comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    EXPECT_FALSE(
        TlsTestConnection::open(server_.port(), through_front(v1_header("192.0.2.20", 4001))));
    const auto served = create(through_front(v1_header("192.0.2.21", 4002)), "another client");
    ASSERT_TRUE(served) << process().log();
    EXPECT_EQ(served->message, "Account created");
    EXPECT_TRUE(process().wait_for_log("outcome=too-many-connections peer=192.0.2.20:4001"))
        << process().log();
}

TEST_F(TrustedProxyTest, AHeaderFromAnUntrustedPeerIsNotBelieved) {
    TlsClientConfig config = through_front(v1_header("192.0.2.30", 5000));
    config.source_address = kUntrusted;
    EXPECT_FALSE(TlsTestConnection::open(server_.port(), config));
    EXPECT_TRUE(process().wait_for_log("outcome=handshake-failed peer=127.0.0.4:"))
        << process().log();
    EXPECT_EQ(count_occurrences(process().log(), "192.0.2.30"), 0u);
}

}  // namespace

}  // namespace server::front
