// The launcher's own account client against the server: the two ends speak
// the same records, framing and TLS settings.
#include <gtest/gtest.h>

#include "account_client/account_requests.hpp"
#include "support/running_server.hpp"

namespace server {

using account_client::AccountEndpoint;
using account_client::AccountRequestOutcome;
using account_client::change_password;
using account_client::create_account;

namespace {

// Runs the account client's create and change calls, in one fixed order, against a live server
// process and compares the whole outcome, success flag and message together. The calls share one
// account, so each expectation rests on the state the earlier calls left behind, and reordering
// them changes the answers.
TEST(ClientInterop, TheLaunchersRequestsGetTheServersAnswers) {
    RunningServer server;
    ASSERT_TRUE(server.started()) << server.start_log();
    AccountEndpoint endpoint;
    endpoint.host = "localhost";
    endpoint.port = server.port();
    endpoint.certificate_der = server.client().trusted_cert_der;

    using Outcome = AccountRequestOutcome;
    EXPECT_EQ(create_account("Launcher User", "first pass", endpoint),
              (Outcome{true, "Account created"}));
    // Differs from the first name only in letter case, so the refusal shows that names are matched
    // without regard to case.
    EXPECT_EQ(create_account("launcher user", "first pass", endpoint),
              (Outcome{false, "Username already taken"}));
    EXPECT_EQ(change_password("Launcher User", "wrong", "second pass", endpoint),
              (Outcome{false, "Invalid username or password"}));
    // The old password still works here, so the refused attempt above changed nothing.
    EXPECT_EQ(change_password("Launcher User", "first pass", "second pass", endpoint),
              (Outcome{true, "Password changed"}));
    EXPECT_EQ(create_account("Launcher_User", "pass", endpoint),
              (Outcome{false, "Username may contain letters, numbers, and spaces only"}));

    EXPECT_EQ(server.process().stop(), 0) << server.process().log();
}

}  // namespace

}  // namespace server
