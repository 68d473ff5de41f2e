// Request workers: one detached thread per request, whose one outcome
// arrives on the form's channel, or is dropped when the form is gone.
#include "account_client/account_requests.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "build_config.hpp"
#include "support/tls_test_server.hpp"

using account_client::AccountEndpoint;
using account_client::AccountRequestOutcome;
using account_client::build_time_account_endpoint;
using account_client::current_account_endpoint;
using account_client::make_channel;
using account_client::OutcomeReceiver;
using account_client::OutcomeSender;
using account_client::ReceiveStatus;
using account_client::set_account_endpoint_for_testing;
using account_client::start_change_password_worker;
using account_client::start_create_account_worker;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Outcomes are compared whole, so both the failure flag and the text have to match.
const AccountRequestOutcome kConnectionFailed{false, "Connection failed"};

// Drains the receiver the way a form does, once per "frame", until an
// outcome arrives or a generous limit passes.
std::optional<AccountRequestOutcome> wait_for_outcome(OutcomeReceiver& receiver,
                                                      std::chrono::seconds limit = 20s) {
    // A steady clock keeps the limit right even if the system time is changed during the wait.
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        auto received = receiver.try_receive();
        // Any other status only means another round, so a closed channel also runs to the limit
        // and ends as nullopt, which equals no expected outcome.
        if (received.status == ReceiveStatus::Value) return std::move(received.value);
        std::this_thread::sleep_for(5ms);
    }
    return std::nullopt;
}

class RequestWorkers : public ::testing::Test {
  protected:
    // The installed endpoint outlives a test, so it is removed here, also after a failed ASSERT;
    // otherwise later tests would connect to a port whose server is gone.
    void TearDown() override { set_account_endpoint_for_testing(std::nullopt); }

    // Serves `connections` requests and points the workers at it.
    std::unique_ptr<TlsTestServer> start_server(ServerBehaviour behaviour, int connections = 1) {
        // The server has to exist before the endpoint is installed, because its port is known only
        // then.
        auto server = std::make_unique<TlsTestServer>(
            TestServerOptions{.identity = localhost_identity(), .connections = connections},
            std::move(behaviour));
        // The client trusts exactly the certificate this server presents, so these tests are about
        // the workers and not about trust.
        set_account_endpoint_for_testing(test_endpoint(server->port(), localhost_identity().der()));
        return server;
    }
};

TEST(AccountEndpoints, BuildTimeEndpointUnlessATestInstallsAnother) {
    // Read before anything is installed, then used at the end to show that removing the test
    // endpoint brings back the same host and certificate.
    const AccountEndpoint built_in = build_time_account_endpoint();
    EXPECT_EQ(built_in.host, build_config::account_server_host);
    EXPECT_EQ(built_in.port, build_config::account_server_port);
    EXPECT_FALSE(built_in.certificate_der.empty());
    EXPECT_EQ(built_in.time_limit, 30s);
    EXPECT_EQ(built_in.connect_attempt_limit, 10s);
    // A fixed checking time is something tests set on their own copy; the built-in endpoint must
    // not carry one.
    EXPECT_FALSE(built_in.verification_time);

    AccountEndpoint local;
    local.host = "127.0.0.1";
    local.port = 1;
    set_account_endpoint_for_testing(local);
    EXPECT_EQ(current_account_endpoint().host, "127.0.0.1");
    EXPECT_EQ(current_account_endpoint().port, 1);
    // An empty optional removes the installed endpoint; it does not install an empty one.
    set_account_endpoint_for_testing(std::nullopt);
    EXPECT_EQ(current_account_endpoint().host, built_in.host);
    EXPECT_EQ(current_account_endpoint().certificate_der, built_in.certificate_der);
}

TEST_F(RequestWorkers, CreateAccountOutcomeArrivesOnTheFormsChannel) {
    auto server = start_server(reply(true, "Account created"));
    auto [sender, receiver] = make_channel<AccountRequestOutcome>();
    // The worker is detached and nothing joins it, so the channel is the only way to learn that it
    // has finished.
    start_create_account_worker(sender, "abcd", "s3cret");
    EXPECT_EQ(wait_for_outcome(receiver), (AccountRequestOutcome{true, "Account created"}));
    const auto& seen = server->finish();
    ASSERT_EQ(seen.size(), 1u);
    // Compares the encoded bytes, so a wrong field order or a changed text would show.
    EXPECT_EQ(seen[0].request, protocol::encode_create_account_request("abcd", "s3cret"));
    // Exactly one outcome per request.
    std::this_thread::sleep_for(50ms);
    // The test still holds both channel ends here, so Empty means that no second outcome was sent.
    EXPECT_EQ(receiver.try_receive().status, ReceiveStatus::Empty);
}

TEST_F(RequestWorkers, ChangePasswordSendsTheTextsAsSubmitted) {
    auto server = start_server(reply(false, "Wrong password"));
    auto [sender, receiver] = make_channel<AccountRequestOutcome>();
    // The first letter takes two bytes in UTF-8, so this also shows that text outside ASCII
    // arrives unchanged.
    std::string old_password = "\xC3\xA4lt";
    std::string new_password = "neu-pass";
    start_change_password_worker(sender, "abcd", old_password, new_password);
    // The form's texts change after the submit; the worker has its own copies.
    old_password = "edited";
    new_password = "edited";
    EXPECT_EQ(wait_for_outcome(receiver), (AccountRequestOutcome{false, "Wrong password"}));
    const auto& seen = server->finish();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].request,
              protocol::encode_change_password_request("abcd", "\xC3\xA4lt", "neu-pass"));
}

TEST_F(RequestWorkers, UnreachableServerGivesConnectionFailed) {
    // The temporary server lives only for the inner block. Its port was real but has no listener
    // once the block ends, so the worker's connection is refused.
    std::uint16_t port;
    { port = TlsTestServer(TestServerOptions{.identity = localhost_identity()}, {}).port(); }
    set_account_endpoint_for_testing(test_endpoint(port, localhost_identity().der()));
    auto [sender, receiver] = make_channel<AccountRequestOutcome>();
    start_create_account_worker(sender, "abcd", "s3cret");
    EXPECT_EQ(wait_for_outcome(receiver), kConnectionFailed);
}

TEST_F(RequestWorkers, OutcomeForAFormThatIsGoneIsDropped) {
    // The handler writes this through a reference, so it is declared before the server and
    // outlives it. Starting as StillOpen makes the test fail if the handler returns early without
    // a request.
    auto ended = ServerConnection::ClientEnd::StillOpen;
    auto server = start_server([&ended](ServerConnection& c) {
        if (!c.read_request()) return;
        c.send(framed(protocol::encode_account_response(true, "late")));
        // The reply is already sent, so this checks that the worker ends its connection even
        // though nobody waits for the outcome.
        ended = c.wait_for_client_close(10s);
    });
    {
        auto [sender, receiver] = make_channel<AccountRequestOutcome>();
        start_create_account_worker(sender, "abcd", "s3cret");
    }  // the player left the form: both of its channel ends are gone
    // The handler has to be done before its result is read, so this call must stay ahead of the
    // check.
    server->finish();
    EXPECT_EQ(ended, ServerConnection::ClientEnd::Closed);

    // The worker sends after closing its connection; give it time to do so,
    // then show that requests from a new form are unaffected.
    std::this_thread::sleep_for(100ms);
    // Starting this server also installs its endpoint in place of the first one; the new form has
    // a channel of its own, so "late" cannot reach it.
    auto second = start_server(reply(true, "fresh"));
    auto [sender, receiver] = make_channel<AccountRequestOutcome>();
    start_create_account_worker(sender, "abcd", "s3cret");
    EXPECT_EQ(wait_for_outcome(receiver), (AccountRequestOutcome{true, "fresh"}));
}

TEST_F(RequestWorkers, ConcurrentWorkersEachDeliverTheirOwnOutcome) {
    constexpr int kForms = 3;
    auto server = start_server(
        [](ServerConnection& c) {
            if (!c.read_request()) return;
            // Answer with the user name that was sent.
            const auto request = protocol::decode_account_request(*c.request());
            // A request that cannot be decoded is answered with an empty name, which matches none
            // of "user0", "user1" and "user2".
            c.send(framed(
                protocol::encode_account_response(true, request ? request->create.username : "")));
        },
        kForms);
    // Growing this vector moves the channel ends while workers are already running, so a worker
    // must not depend on the address of the pair it was started with.
    std::vector<std::pair<OutcomeSender, OutcomeReceiver>> forms;
    for (int i = 0; i < kForms; ++i) {
        forms.push_back(make_channel<AccountRequestOutcome>());
        start_create_account_worker(forms.back().first, "user" + std::to_string(i), "s3cret");
    }
    // Outcomes are collected in form order, whatever order the workers finish in. Each receiver
    // must hold its own user's name, so a channel shared by mistake would show up as a swapped
    // name.
    for (int i = 0; i < kForms; ++i)
        EXPECT_EQ(wait_for_outcome(forms[i].second),
                  (AccountRequestOutcome{true, "user" + std::to_string(i)}));
}

TEST_F(RequestWorkers, NothingIsWrittenToTheLog) {
    auto server = start_server(reply(false, "Refused"));
    auto [sender, receiver] = make_channel<AccountRequestOutcome>();
    // Capturing starts before the worker and ends after its outcome, so output from the worker's
    // own thread in between is caught as well.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    start_create_account_worker(sender, "loguser", "hunter22");
    const auto outcome = wait_for_outcome(receiver);
    // Both captures end before the first check, so that a failure message is printed and not
    // swallowed.
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(outcome, (AccountRequestOutcome{false, "Refused"}));
    // Requiring no output at all is stricter than looking for the user name or password, and also
    // catches a logged reply.
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
}

}  // namespace
