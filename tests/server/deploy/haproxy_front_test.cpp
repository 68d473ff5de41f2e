// The launcher's own client through HAProxy (the shipped configuration) to
// two account servers on one PostgreSQL database.
#include "support/haproxy_front.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include "account_client/account_requests.hpp"
#include "support/account_db.hpp"
#include "support/server_group.hpp"

namespace server {

using account_client::AccountEndpoint;
using account_client::AccountRequestOutcome;
using account_client::change_password;
using account_client::create_account;

namespace {

using Outcome = AccountRequestOutcome;

class HaproxyFrontTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(servers_.started()) << servers_.start_log();
        std::string log;
        front_ = HaproxyFront::start({servers_.server(0).port(), servers_.server(1).port()}, log);
        ASSERT_TRUE(front_) << log;
        endpoint_.host = "localhost";
        endpoint_.port = front_->port();
        endpoint_.certificate_der = servers_.client().trusted_cert_der;
    }

    ServerGroup servers_{2};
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

}  // namespace

}  // namespace server
