// One time limit for the whole request: name resolution, every connect
// attempt and the exchange all end by the deadline taken when the request
// starts. The limits here are short; the checks are the outcome, what the
// servers saw, and an upper bound far above the limit, well below what a
// client without the one deadline would take.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "account_client/account_requests.hpp"
#include "support/test_sockets.hpp"
#include "support/tls_test_server.hpp"

using account_client::AccountEndpoint;
using account_client::AccountRequestOutcome;
using account_client::ReceiveStatus;
using account_client::create_account;
using account_client::make_channel;
using account_client::set_account_endpoint_for_testing;
using account_client::start_create_account_worker;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const AccountRequestOutcome kConnectionFailed{false, "Connection failed"};

net::SocketAddress loopback_port(std::uint16_t port) {
    return *net::parse_socket_address("127.0.0.1:" + std::to_string(port));
}

// A resolver that answers `addresses` only once the test lets it, and tells
// the test when it has answered.
class HeldResolver {
  public:
    explicit HeldResolver(net::AddressList addresses)
        : state_(std::make_shared<State>()), addresses_(std::move(addresses)) {}

    net::HostResolver resolver() const {
        return [state = state_, addresses = addresses_](const std::string&, std::uint16_t) {
            std::unique_lock lock(state->mutex);
            // Held until released, or for 20 s, so that a client that waits
            // for it without limit fails the test instead of hanging it.
            state->changed.wait_for(lock, std::chrono::seconds(20),
                                    [&] { return state->released; });
            state->answered = true;
            state->changed.notify_all();
            return std::optional<net::AddressList>(addresses);
        };
    }
    // Lets the resolver answer and waits until it has.
    void release_and_wait() {
        std::unique_lock lock(state_->mutex);
        state_->released = true;
        state_->changed.notify_all();
        state_->changed.wait(lock, [&] { return state_->answered; });
    }

  private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false;
        bool answered = false;
    };
    std::shared_ptr<State> state_;
    net::AddressList addresses_;
};

AccountEndpoint endpoint_with(std::string host, std::uint16_t port, net::HostResolver resolver,
                              std::chrono::milliseconds time_limit) {
    AccountEndpoint endpoint = test_endpoint(port, localhost_identity().der(), time_limit);
    endpoint.host = std::move(host);
    endpoint.resolver = std::move(resolver);
    return endpoint;
}

// The resolver answers only after the request has given up; the server it
// would have named is never contacted.
TEST(RequestDeadline, CoversAResolverThatDoesNotAnswer) {
    TlsTestServer server(TestServerOptions{.identity = localhost_identity(), .connections = {}},
                         reply(true, "Account created"));
    HeldResolver held({loopback_port(server.port())});
    const auto endpoint = endpoint_with("localhost", server.port(), held.resolver(), 300ms);

    const auto started = Clock::now();
    EXPECT_EQ(create_account("abcd", "s3cret", endpoint), kConnectionFailed);
    EXPECT_LT(Clock::now() - started, 8s);

    held.release_and_wait();  // the late answer is dropped on the resolver's own thread
    EXPECT_TRUE(server.finish().empty()) << "the late answer was used";
}

// Every address leaves the connect pending (a listener whose accept queue is
// full drops the handshake's first packet). Each attempt may take 10 s; the
// one deadline ends the request long before the first of them would, and the
// working server after them is never reached.
TEST(RequestDeadline, CoversEveryConnectAttempt) {
    test_support::LoopbackListener full(AF_INET, 0);
    const net::UniqueSocket filler = test_support::connect_loopback(full.port(), 5s);
    ASSERT_TRUE(filler.valid());
    TlsTestServer server(TestServerOptions{.identity = localhost_identity(), .connections = {}},
                         reply(true, "Account created"));
    const net::AddressList addresses = {full.address(), full.address(), full.address(),
                                        loopback_port(server.port())};
    AccountEndpoint endpoint = endpoint_with(
        "localhost", server.port(),
        [addresses](const std::string&, std::uint16_t) {
            return std::optional<net::AddressList>(addresses);
        },
        500ms);
    endpoint.connect_attempt_limit = 10s;

    const auto started = Clock::now();
    EXPECT_EQ(create_account("abcd", "s3cret", endpoint), kConnectionFailed);
    EXPECT_LT(Clock::now() - started, 8s);
    EXPECT_TRUE(server.finish().empty());
}

// The deadline taken at the submit is the one the worker keeps: a server
// that never answers ends the request by it, and the outcome arrives.
TEST(RequestDeadline, WorkerOutcomeArrivesByTheDeadlineFromTheSubmit) {
    test_support::LoopbackListener silent;  // the kernel completes the TCP connection
    set_account_endpoint_for_testing(
        test_endpoint(silent.port(), localhost_identity().der(), 400ms));
    auto [sender, receiver] = make_channel<AccountRequestOutcome>();
    const auto started = Clock::now();
    start_create_account_worker(sender, "abcd", "s3cret");
    std::optional<AccountRequestOutcome> outcome;
    while (!outcome && Clock::now() - started < 20s) {
        auto received = receiver.try_receive();
        if (received.status == ReceiveStatus::Value)
            outcome = std::move(received.value);
        else
            std::this_thread::sleep_for(10ms);
    }
    set_account_endpoint_for_testing(std::nullopt);
    ASSERT_TRUE(outcome) << "no outcome";
    EXPECT_EQ(*outcome, kConnectionFailed);
    EXPECT_LT(Clock::now() - started, 8s);
}

// "localhost." names the same host: it is resolved as written, while the
// certificate check and the SNI the server sees use the name without the dot.
TEST(RequestDeadline, TrailingDotIsDroppedForTheServerNameOnly) {
    TlsTestServer server(TestServerOptions{.identity = localhost_identity()},
                         reply(true, "Account created"));
    std::string asked;
    auto endpoint = endpoint_with(
        "localhost.", server.port(),
        [&asked](const std::string& host, std::uint16_t port) {
            asked = host;
            return std::optional<net::AddressList>(net::AddressList{loopback_port(port)});
        },
        10s);
    EXPECT_EQ(create_account("abcd", "s3cret", endpoint),
              (AccountRequestOutcome{true, "Account created"}));
    EXPECT_EQ(asked, "localhost.");
    const auto& seen = server.finish();
    ASSERT_EQ(seen.size(), 1u);
    const auto sni = seen[0].client_hello.extensions.find(0);  // server_name
    ASSERT_NE(sni, seen[0].client_hello.extensions.end());
    const std::string name(sni->second.begin(), sni->second.end());
    EXPECT_TRUE(name.ends_with("localhost")) << name;
}

}  // namespace
