// The launcher's own client through HAProxy (the shipped configuration) to
// two account servers on one PostgreSQL database. The front names each
// player in a PROXY protocol header, which the servers believe of it.
#include "support/haproxy_front.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "account_client/account_requests.hpp"
#include "support/account_db.hpp"
#include "support/server_group.hpp"
#include "support/tls_test_client.hpp"

namespace server {

using account_client::AccountEndpoint;
using account_client::AccountRequestOutcome;
using account_client::change_password;
using account_client::create_account;

namespace {

using Outcome = AccountRequestOutcome;

// The servers' arguments: the front (HAProxy, on loopback) is trusted.
std::vector<std::string> behind_the_front(std::vector<std::string> more) {
    more.insert(more.begin(), {"--trusted-proxy", "127.0.0.1"});
    return more;
}

class HaproxyFrontTest : public ::testing::Test {
  protected:
    explicit HaproxyFrontTest(std::vector<std::string> server_arguments = {})
        : servers_(2, behind_the_front(std::move(server_arguments))) {}

    void SetUp() override {
        ASSERT_TRUE(servers_.started()) << servers_.start_log();
        std::string log;
        front_ = HaproxyFront::start({servers_.server(0).port(), servers_.server(1).port()}, log);
        ASSERT_TRUE(front_) << log;
        endpoint_.host = "localhost";
        endpoint_.port = front_->port();
        endpoint_.certificate_der = servers_.client().trusted_cert_der;
    }

    // Both servers' logs together: a request may have gone to either.
    std::string server_logs() {
        return servers_.server(0).process().log() + servers_.server(1).process().log();
    }
    // Waits (bounded) until the servers' logs hold `text` `count` times.
    bool wait_for_logs(std::string_view text, std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (count_occurrences(server_logs(), text) < count) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

    ServerGroup servers_;
    std::unique_ptr<HaproxyFront> front_;
    AccountEndpoint endpoint_;
};

TEST_F(HaproxyFrontTest, TheLaunchersRequestsAreSpreadOverBothServers) {
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(create_account("front user " + std::to_string(i), "first pass", endpoint_),
                  (Outcome{true, "Account created"}))
            << front_->log();
    }
    EXPECT_EQ(create_account("FRONT USER 3", "other pass", endpoint_),
              (Outcome{false, "Username already taken"}));
    EXPECT_EQ(change_password("Front User 5", "first pass", "second pass", endpoint_),
              (Outcome{true, "Password changed"}));
    EXPECT_EQ(change_password("front user 5", "first pass", "third pass", endpoint_),
              (Outcome{false, "Invalid username or password"}));

    // A server writes its log line just after its reply: wait for it.
    for (std::size_t s = 0; s < servers_.size(); ++s) {
        auto& server = servers_.server(s).process();
        EXPECT_TRUE(server.wait_for_log("kind=create-account outcome=created")) << server.log();
    }
    const auto accounts = read_accounts_at(servers_.database_uri());
    ASSERT_TRUE(accounts);
    EXPECT_EQ(accounts->size(), 8u);
}

TEST_F(HaproxyFrontTest, AStoppedServerIsTakenOutAndNoPlayerNotices) {
    ASSERT_EQ(servers_.server(1).process().stop(), 0);
    // Until the health check notices, a refused connection is retried on the
    // other server; after it, the stopped server gets no more connections.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(create_account("survivor " + std::to_string(i), "a password", endpoint_),
                  (Outcome{true, "Account created"}))
            << front_->log();
    }
    EXPECT_TRUE(front_->wait_for_log("accounts2 is DOWN", std::chrono::seconds(30)))
        << front_->log();
    for (int i = 4; i < 8; ++i) {
        EXPECT_EQ(create_account("survivor " + std::to_string(i), "a password", endpoint_),
                  (Outcome{true, "Account created"}))
            << front_->log();
    }
    auto& survivor = servers_.server(0).process();
    EXPECT_TRUE(survivor.wait_for_log("kind=create-account outcome=created", 8)) << survivor.log();
}

// Servers with a small per-address request limit, shared on their database.
class HaproxyClientAddressTest : public HaproxyFrontTest {
  protected:
    HaproxyClientAddressTest() : HaproxyFrontTest({"--requests-per-address", "3"}) {}
};

TEST_F(HaproxyClientAddressTest, EachPlayerBehindTheFrontHasTheirOwnLimitAndLogLines) {
    TlsClientConfig first = servers_.client(), second = servers_.client();
    first.source_address = 0x7F000002;   // 127.0.0.2
    second.source_address = 0x7F000003;  // 127.0.0.3
    for (int i = 0; i < 3; ++i) {
        const auto reply =
            server::create_account(front_->port(), first, "limited " + std::to_string(i), "pass");
        ASSERT_TRUE(reply) << front_->log() << server_logs();
        EXPECT_EQ(reply->message, "Account created");
    }
    const auto refused = server::create_account(front_->port(), first, "limited 3", "pass");
    ASSERT_TRUE(refused) << server_logs();
    EXPECT_EQ(refused->message, "Too many attempts, please try again later");
    const auto served = server::create_account(front_->port(), second, "other player", "pass");
    ASSERT_TRUE(served) << server_logs();
    EXPECT_EQ(served->message, "Account created");

    EXPECT_TRUE(wait_for_logs("kind=create-account outcome=created peer=127.0.0.2:", 3))
        << server_logs();
    EXPECT_TRUE(wait_for_logs("kind=create-account outcome=throttled-address peer=127.0.0.2:", 1))
        << server_logs();
    EXPECT_TRUE(wait_for_logs("kind=create-account outcome=created peer=127.0.0.3:", 1))
        << server_logs();
    // The front's own address shows only for its health checks.
    EXPECT_EQ(
        count_occurrences(server_logs(), "kind=create-account outcome=created peer=127.0.0.1:"),
        0u);
    EXPECT_EQ(count_occurrences(server_logs(), "bad-proxy-header"), 0u) << server_logs();
}

}  // namespace

}  // namespace server
