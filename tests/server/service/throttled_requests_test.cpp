// Throttling end to end: the built server over TLS, its database and its log.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "server/service/account_service.hpp"
#include "support/account_db.hpp"
#include "support/running_server.hpp"

namespace server::service {

namespace {

constexpr std::string_view kInvalid = INVALID_CREDENTIALS_MESSAGE;
constexpr std::string_view kTooMany = TOO_MANY_ATTEMPTS_MESSAGE;

std::string message_of(const std::optional<protocol::AccountResponse>& reply) {
    return reply ? reply->message : "(no reply)";
}

// At the real hashing cost, a wrong password costs one Argon2id verification;
// once the name is locked, neither a wrong nor a right one costs any. CPU
// time, not wall time, so a busy machine does not matter. The lock is kept
// in the database: a restarted server still holds it, and it ends when its
// time has passed (the test moves the recorded failures into the past
// instead of waiting).
TEST(ThrottledRequests, TheSixthWrongPasswordIsRefusedWithoutHashingUntilTheLockEnds) {
    auto server =
        std::make_unique<RunningServer>(std::vector<std::string>{"--hash-cost", "interactive"});
    ASSERT_TRUE(server->started()) << server->start_log();
    const auto port = server->port();
    const TlsClientConfig client = server->client();
    ASSERT_EQ(message_of(create_account(port, client, "Locked Out", "right pass")),
              ACCOUNT_CREATED_MESSAGE);

    const pid_t pid = server->process().pid();
    const auto before_failures = cpu_seconds(pid);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(message_of(change_password(port, client, "Locked Out",
                                             "wrong " + std::to_string(i), "new pass")),
                  kInvalid)
            << "failure " << i + 1;
    const auto after_failures = cpu_seconds(pid);
    EXPECT_EQ(message_of(change_password(port, client, "Locked Out", "wrong 5", "new pass")),
              kTooMany);
    EXPECT_EQ(message_of(change_password(port, client, "LOCKED OUT", "right pass", "new pass")),
              kTooMany);
    const auto after_locked = cpu_seconds(pid);
    ASSERT_TRUE(before_failures && after_failures && after_locked);
    const double per_verification = (*after_failures - *before_failures) / 5;
    ASSERT_GT(per_verification, 0.05) << "the interactive cost should take visible CPU time";
    EXPECT_LT(*after_locked - *after_failures, per_verification / 2)
        << "two locked requests cost as much as a verification";

    // The log says why, and names no one.
    const std::string db = server->db_path();
    const std::string cert = server->cert_path(), key = server->key_path();
    ASSERT_EQ(server->process().stop(), 0);
    const std::string log = server->process().log();
    EXPECT_EQ(count_occurrences(log, "kind=change-password outcome=throttled-account"), 2u) << log;
    EXPECT_EQ(log.find("Locked Out"), std::string::npos) << log;

    auto restarted = std::make_unique<RunningServer>(
        std::vector<std::string>{"--db", db, "--cert", cert, "--key", key});
    ASSERT_TRUE(restarted->started()) << restarted->start_log();
    EXPECT_EQ(message_of(change_password(restarted->port(), client, "Locked Out", "right pass",
                                         "new pass")),
              kTooMany);

    // 15 s later (the first lock) the right password works, and clears the
    // failures: a wrong one after it is only wrong.
    ASSERT_TRUE(age_attempts(db, 15'000));
    EXPECT_EQ(message_of(change_password(restarted->port(), client, "Locked Out", "right pass",
                                         "new pass")),
              PASSWORD_CHANGED_MESSAGE);
    EXPECT_EQ(message_of(change_password(restarted->port(), client, "Locked Out", "wrong 6",
                                         "other pass")),
              kInvalid);
    EXPECT_EQ(restarted->process().stop(), 0);
}

// A server with a request limit, and clients at two addresses.
class TwoAddresses : public ::testing::Test {
  protected:
    void start(std::vector<std::string> arguments) {
        server_ = std::make_unique<RunningServer>(std::move(arguments));
        ASSERT_TRUE(server_->started()) << server_->start_log();
        first = server_->client();
        second = server_->client();
        second.source_address = 0x7F000002;  // 127.0.0.2
        port = server_->port();
    }
    // Stops the server and returns its log.
    std::string stop() {
        EXPECT_EQ(server_->process().stop(), 0);
        return server_->process().log();
    }

    std::unique_ptr<RunningServer> server_;
    TlsClientConfig first, second;  // 127.0.0.1, 127.0.0.2
    std::uint16_t port = 0;
};

TEST_F(TwoAddresses, AnAddressOverItsRequestLimitIsToldSoWhileOthersAreServed) {
    start({"--requests-per-address", "3"});

    EXPECT_EQ(message_of(create_account(port, first, "First One", "password")),
              ACCOUNT_CREATED_MESSAGE);
    EXPECT_EQ(message_of(change_password(port, first, "First One", "wrong", "new pass")), kInvalid);
    EXPECT_EQ(message_of(create_account(port, first, "First One", "password")),
              USERNAME_TAKEN_MESSAGE);
    // Every kind of request counts, and so does the limit for every kind.
    EXPECT_EQ(message_of(create_account(port, first, "First Two", "password")), kTooMany);
    EXPECT_EQ(message_of(change_password(port, first, "First One", "password", "new pass")),
              kTooMany);
    EXPECT_EQ(message_of(create_account(port, second, "Second One", "password")),
              ACCOUNT_CREATED_MESSAGE);

    const std::string log = stop();
    EXPECT_EQ(count_occurrences(log, "outcome=throttled-address peer=127.0.0.1:"), 2u) << log;
    const auto accounts = read_accounts(server_->db_path());
    ASSERT_TRUE(accounts);
    EXPECT_EQ(accounts->size(), 2u);
}

// Once told "Too many attempts", an address's next connection waits the
// penalty before a worker takes it (and is then told the same), so that
// asking again at once costs the server no more handshakes; another address
// is served meanwhile.
TEST_F(TwoAddresses, AnAddressToldTooManyAttemptsWaitsThePenaltyBeforeItIsServedAgain) {
    constexpr std::chrono::milliseconds kPenalty{1500};
    start({"--requests-per-address", "1", "--penalty-ms", std::to_string(kPenalty.count())});

    EXPECT_EQ(message_of(create_account(port, first, "First One", "password")),
              ACCOUNT_CREATED_MESSAGE);
    EXPECT_EQ(message_of(create_account(port, first, "First Two", "password")), kTooMany);
    std::optional<protocol::AccountResponse> penalised;
    const auto asked = std::chrono::steady_clock::now();
    std::thread again([&] { penalised = create_account(port, first, "First Two", "password"); });
    EXPECT_EQ(message_of(create_account(port, second, "Second One", "password")),
              ACCOUNT_CREATED_MESSAGE);
    again.join();
    EXPECT_EQ(message_of(penalised), kTooMany);
    EXPECT_GE(std::chrono::steady_clock::now() - asked, kPenalty);

    const std::string log = stop();
    EXPECT_EQ(count_occurrences(log, "outcome=throttled-address peer=127.0.0.1:"), 2u) << log;
}

}  // namespace

}  // namespace server::service
