// Connections that open and say nothing: they get a short time for the
// handshake and the request once a worker takes them, while real players,
// queued behind them or coming from another address, are served.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/account_db.hpp"
#include "support/running_server.hpp"

namespace server::front {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::uint32_t kOtherAddress = 0x7F000002;  // 127.0.0.2

class IdleConnectionsTest : public ::testing::Test {
  protected:
    void start(std::vector<std::string> arguments) {
        server_ = std::make_unique<RunningServer>(std::move(arguments));
        ASSERT_TRUE(server_->started()) << server_->start_log();
    }
    void TearDown() override {
        if (server_ && server_->started()) {
            EXPECT_EQ(server_->process().stop(), 0) << server_->process().log();
        }
    }
    TlsClientConfig other_address() const {
        TlsClientConfig config = server_->client();
        config.source_address = kOtherAddress;
        return config;
    }

    std::unique_ptr<RunningServer> server_;
};

struct SlowPlayerResult {
    std::optional<protocol::AccountResponse> reply;
    Clock::duration waited{};  // from connect to the reply
};

// A real client on a slow link: after the handshake its request comes in
// two pieces with pauses, 0.5 s in all, well within the request limit.
SlowPlayerResult slow_player(std::uint16_t port, const TlsClientConfig& config) {
    SlowPlayerResult result;
    const auto started = Clock::now();
    auto connection = TlsTestConnection::open(port, config);
    if (!connection) return result;
    const protocol::Bytes record = protocol::encode_create_account_request("Slow Player", "pass");
    std::this_thread::sleep_for(milliseconds(250));
    if (!connection->write(protocol::frame_prefix(static_cast<std::uint32_t>(record.size()))))
        return result;
    std::this_thread::sleep_for(milliseconds(250));
    if (!connection->write(record)) return result;
    const auto frame = connection->read_frame();
    result.waited = Clock::now() - started;
    if (frame) result.reply = protocol::decode_account_response(*frame);
    return result;
}

// Four idle connections take the two workers twice over. Each is closed once
// the request limit has passed, long before the reply time; the slow player
// queued behind them waits longer than the limit, yet its own handshake and
// request still get the whole limit and it is served.
TEST_F(IdleConnectionsTest, IdleConnectionsAreClosedAfterTheLimitAndAQueuedSlowPlayerIsServed) {
    constexpr milliseconds kLimit{2000};
    start({"--workers", "2", "--request-timeout-ms", std::to_string(kLimit.count()), "--timeout-ms",
           "60000"});
    std::vector<net::UniqueSocket> idle;
    std::vector<Clock::time_point> opened;
    for (int i = 0; i < 4; ++i) {
        idle.push_back(connect_loopback(server_->port()));
        opened.push_back(Clock::now());
        ASSERT_TRUE(idle.back().valid());
    }
    SlowPlayerResult player;
    std::thread player_thread([&] { player = slow_player(server_->port(), other_address()); });

    for (std::size_t i = 0; i < idle.size(); ++i) {
        const auto end = read_until_closed(idle[i].get());
        const auto held = Clock::now() - opened[i];
        ASSERT_TRUE(end) << "idle connection " << i << " was not closed within 20 s";
        EXPECT_TRUE(end->empty());
        EXPECT_GE(held, kLimit) << "idle connection " << i << " closed before its limit";
    }
    player_thread.join();
    ASSERT_TRUE(player.reply) << server_->process().log();
    EXPECT_EQ(player.reply->message, "Account created");
    EXPECT_GT(player.waited, kLimit) << "the player was not queued behind the idle connections";
    EXPECT_EQ(count_occurrences(server_->process().log(), "outcome=timeout"), 4u);
    const auto accounts = read_accounts(server_->db_path());
    ASSERT_TRUE(accounts);
    EXPECT_EQ(accounts->count("Slow Player"), 1u);
}

// The default cap and workers against 200 idle connections from one address:
// players from another address are served at once, while the idle
// connections the address may keep are still held (their limit is set far
// beyond the test, so that it cannot be what frees a worker).
TEST_F(IdleConnectionsTest, PlayersFromAnotherAddressAreServedWhileOneAddressHolds200Idle) {
    start({"--max-connections-per-address", "8", "--request-timeout-ms", "60000"});
    std::vector<net::UniqueSocket> idle;
    std::size_t opened = 0;
    for (int i = 0; i < 200; ++i) {
        net::UniqueSocket socket = connect_loopback(server_->port());
        if (!socket.valid()) continue;  // the backlog may refuse some outright
        ++opened;
        if (idle.size() < 8) idle.push_back(std::move(socket));
    }
    ASSERT_EQ(idle.size(), 8u);
    // Every connection beyond the eight has been seen and closed.
    EXPECT_TRUE(server_->process().wait_for_log("outcome=too-many-connections", opened - 8))
        << server_->process().log();

    Clock::duration slowest{};
    for (int i = 0; i < 5; ++i) {
        const auto started = Clock::now();
        const auto reply = create_account(server_->port(), other_address(),
                                          "Other Player " + std::to_string(i), "password");
        slowest = std::max(slowest, Clock::now() - started);
        ASSERT_TRUE(reply) << i;
        EXPECT_EQ(reply->message, "Account created");
    }
    // Generous for a loaded machine (the figure itself is a benchmark row);
    // waiting on the idle connections would take a minute.
    EXPECT_LT(slowest, std::chrono::seconds(10));
    for (const auto& socket : idle) EXPECT_TRUE(still_open(socket.get()));
}

// A connection beyond its address's share is neither served nor closed at
// once: it is held for the penalty wait and then closed with nothing sent,
// so that a client reconnecting in a loop gets one try per wait. The
// address's own connection is not touched.
TEST_F(IdleConnectionsTest, AConnectionBeyondTheAddressShareIsClosedAfterThePenaltyWait) {
    constexpr milliseconds kPenalty{1500};
    start({"--max-connections-per-address", "1", "--penalty-ms", std::to_string(kPenalty.count()),
           "--request-timeout-ms", "60000"});
    net::UniqueSocket held = connect_loopback(server_->port());
    ASSERT_TRUE(held.valid());
    const auto opened = Clock::now();
    net::UniqueSocket extra = connect_loopback(server_->port());
    ASSERT_TRUE(extra.valid());
    ASSERT_TRUE(server_->process().wait_for_log("outcome=too-many-connections", 1))
        << server_->process().log();

    const auto end = read_until_closed(extra.get());
    ASSERT_TRUE(end) << "the connection beyond the share was never closed";
    EXPECT_TRUE(end->empty());
    EXPECT_GE(Clock::now() - opened, kPenalty);
    EXPECT_TRUE(still_open(held.get()));
}

}  // namespace

}  // namespace server::front
