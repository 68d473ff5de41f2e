// The server under load and under misbehaving clients.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <fstream>
#include <set>
#include <thread>

#include "server/front/connection.hpp"
#include "support/account_db.hpp"
#include "support/running_server.hpp"

namespace server::front {

namespace {

// Each test starts its own server process through start(), because the options differ from test to
// test, and talks to it over loopback. TearDown() also requires the process to stop with exit code
// 0, so a server that crashed on the way fails the test even if the replies looked right.
class RobustnessTest : public ::testing::Test {
  protected:
    void start(std::vector<std::string> arguments = {}, KeyType key_type = KeyType::EcP256) {
        server_ = std::make_unique<RunningServer>(std::move(arguments), key_type);
        ASSERT_TRUE(server_->started()) << server_->start_log();
    }
    void TearDown() override {
        // A server that never started has no process to stop, and start() has already reported
        // that failure.
        if (server_ && server_->started()) {
            EXPECT_EQ(server_->process().stop(), 0) << server_->process().log();
        }
    }
    // An empty result means that no usable reply came back, which the tests keep apart from a
    // reply that refuses.
    std::optional<protocol::AccountResponse> create(std::string_view name,
                                                    std::string_view password) {
        return create_account(server_->port(), server_->client(), name, password);
    }

    std::unique_ptr<RunningServer> server_;
};

TEST_F(RobustnessTest, ConcurrentClientsCreateEveryAccountExactlyOnce) {
    start();
    constexpr int kClients = 20;
    constexpr int kEach = 10;
    // Counted apart from the successes, so that a failure shows whether replies were lost or
    // requests were refused.
    std::atomic<int> answered{0};
    std::atomic<int> succeeded{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            for (int i = 0; i < kEach; ++i) {
                // The "n" between the two numbers keeps names distinct: client 1 with item 11 and
                // client 11 with item 1 would otherwise share one.
                const auto reply = create("c" + std::to_string(c) + "n" + std::to_string(i),
                                          "pass" + std::to_string(i));
                if (!reply) continue;
                ++answered;
                if (reply->success && reply->message == "Account created") ++succeeded;
            }
        });
    }
    for (auto& client : clients) client.join();
    EXPECT_EQ(answered.load(), kClients * kEach);
    EXPECT_EQ(succeeded.load(), kClients * kEach);

    // The replies alone don't prove that anything was stored, so the database itself is read.
    const auto accounts = read_accounts(server_->db_path());
    ASSERT_TRUE(accounts);
    std::set<std::string> expected;
    for (int c = 0; c < kClients; ++c)
        for (int i = 0; i < kEach; ++i)
            expected.insert("c" + std::to_string(c) + "n" + std::to_string(i));
    std::set<std::string> stored;
    for (const auto& [name, hash] : *accounts) stored.insert(name);
    // Comparing whole sets catches an account that is missing as well as one that nobody asked
    // for.
    EXPECT_EQ(stored, expected);
}

TEST_F(RobustnessTest, RacingCreationsOfOneNameLetExactlyOneWin) {
    start();
    // The spellings differ only in case and must count as one name. With 20 clients over 4
    // spellings, each spelling is tried five times.
    const std::vector<std::string> spellings = {"Race Name", "RACE NAME", "race name", "rAcE nAmE"};
    constexpr int kClients = 20;
    std::atomic<int> wins{0};
    std::atomic<int> refusals{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            const auto reply = create(spellings[c % spellings.size()], "pass" + std::to_string(c));
            if (!reply) return;
            if (reply->success && reply->message == "Account created") ++wins;
            // Only this exact refusal counts. A lost reply or any other error lands in neither
            // counter, so 1 win and 19 refusals together show that all 20 requests were properly
            // decided.
            if (!reply->success && reply->message == "Username already taken") ++refusals;
        });
    }
    for (auto& client : clients) client.join();
    EXPECT_EQ(wins.load(), 1);
    EXPECT_EQ(refusals.load(), kClients - 1);
    const auto accounts = read_accounts(server_->db_path());
    ASSERT_TRUE(accounts);
    EXPECT_EQ(accounts->size(), 1u);
}

// Ways to stall: connect and say nothing; stop inside the frame prefix; stop
// inside the record.
TEST_F(RobustnessTest, StalledClientsAreDroppedWhileOthersAreServed) {
    // The timeout has to outlast the three connections and five creations below, because the
    // stallers are then expected to be still open. A much shorter value would make the test depend
    // on the machine's speed.
    start({"--request-timeout-ms", "3000"});
    // A bare TCP connection that never begins a TLS handshake, so the time limit has to cover the
    // handshake too.
    net::UniqueSocket silent = connect_loopback(server_->port());
    ASSERT_TRUE(silent.valid());
    auto half_prefix = TlsTestConnection::open(server_->port(), server_->client());
    ASSERT_TRUE(half_prefix);
    ASSERT_TRUE(half_prefix->write(std::vector<unsigned char>{0, 0}));
    auto half_record = TlsTestConnection::open(server_->port(), server_->client());
    ASSERT_TRUE(half_record);
    const protocol::Bytes record =
        protocol::encode_create_account_request("Half Frame", "password");
    // The prefix announces the full record but only half of it follows, which leaves the server
    // waiting in the middle of a valid request.
    ASSERT_TRUE(
        half_record->write(protocol::frame_prefix(static_cast<std::uint32_t>(record.size()))));
    ASSERT_TRUE(half_record->write(std::span(record).first(record.size() / 2)));

    for (int i = 0; i < 5; ++i) {
        const auto reply = create("Served " + std::to_string(i), "password");
        ASSERT_TRUE(reply) << i;
        EXPECT_TRUE(reply->success) << reply->message;
    }
    // The others were served while the stallers still held their connections.
    EXPECT_TRUE(still_open(silent.get()));
    EXPECT_TRUE(still_open(half_prefix->socket()));
    EXPECT_TRUE(still_open(half_record->socket()));

    // Then each staller is cut off without an answer.
    const auto silent_end = read_until_closed(silent.get());
    ASSERT_TRUE(silent_end.has_value()) << "the silent client was not dropped";
    // A closed connection with no bytes at all: the server sends neither an alert nor a reply to a
    // client that never spoke.
    EXPECT_TRUE(silent_end->empty());
    EXPECT_TRUE(half_prefix->closed_without_data());
    EXPECT_TRUE(half_record->closed_without_data());
    // The log comes from another process and may lag behind the close, so the test waits for the
    // line instead of reading once.
    EXPECT_TRUE(server_->process().wait_for_log("outcome=timeout", 3)) << server_->process().log();

    const auto accounts = read_accounts(server_->db_path());
    ASSERT_TRUE(accounts);
    // Five accounts for the five served clients; the half-sent creation must leave nothing behind.
    EXPECT_EQ(accounts->size(), 5u);
    EXPECT_EQ(accounts->count("Half Frame"), 0u);
}

TEST_F(RobustnessTest, ConnectionsBeyondTheWorkersAndTheQueueAreClosedAtOnce) {
    // One worker and one queue place hold two connections, so the third is the first one too many.
    start({"--workers", "1", "--queue", "1", "--request-timeout-ms", "2000"});
    // A finished handshake shows that the one worker has taken this connection.
    auto busy_worker = TlsTestConnection::open(server_->port(), server_->client());
    ASSERT_TRUE(busy_worker);
    // The order of connecting matters: the worker is already taken, this connection fills the
    // queue, and the next one finds it full.
    net::UniqueSocket queued = connect_loopback(server_->port());
    ASSERT_TRUE(queued.valid());
    net::UniqueSocket refused = connect_loopback(server_->port());
    ASSERT_TRUE(refused.valid());

    const auto refused_end = read_until_closed(refused.get());
    ASSERT_TRUE(refused_end);
    EXPECT_TRUE(refused_end->empty());
    EXPECT_TRUE(still_open(queued.get()));
    EXPECT_TRUE(server_->process().wait_for_log("outcome=busy"));
    // Exactly one line: neither the connection being worked on nor the queued one may be reported
    // as busy.
    EXPECT_EQ(count_occurrences(server_->process().log(), "outcome=busy"), 1u);

    // Once the stalled ones are dropped, the server serves again.
    EXPECT_TRUE(busy_worker->closed_without_data());
    // The queued client gets the worker only after the first is dropped, and then runs into the
    // time limit itself. Waiting for both ends frees the worker and the queue before the creation
    // below, which might otherwise be refused.
    const auto queued_end = read_until_closed(queued.get());
    ASSERT_TRUE(queued_end);
    EXPECT_TRUE(queued_end->empty());
    const auto reply = create("After The Rush", "password");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->message, "Account created");
}

// One address holding many idle connections gets only its share; the rest
// are closed at once (no penalty wait here), and a player from another
// address is served while the idle ones are still held.
TEST_F(RobustnessTest, OneAddressCannotHoldMoreThanItsShareOfConnections) {
    // Four workers and a queue of eight leave room for more than the three idle connections, so
    // the closing must come from the cap per address and not from a full server.
    start({"--max-connections-per-address", "3", "--workers", "4", "--queue", "8", "--penalty-ms",
           "0"});
    std::vector<net::UniqueSocket> idle;
    for (int i = 0; i < 3; ++i) {
        // Kept in the vector so that the sockets stay open and go on using up the whole share
        // until the end of the test.
        idle.push_back(connect_loopback(server_->port()));
        ASSERT_TRUE(idle.back().valid());
    }
    for (int i = 0; i < 200; ++i) {
        net::UniqueSocket extra = connect_loopback(server_->port());
        if (!extra.valid()) continue;  // the backlog may refuse some outright
        // Only the first three are read to their end; the others add pressure and are closed by
        // the client as each leaves its scope.
        if (i < 3) {
            const auto end = read_until_closed(extra.get());
            ASSERT_TRUE(end) << "a connection beyond the cap stayed open";
            EXPECT_TRUE(end->empty());
        }
    }
    EXPECT_TRUE(server_->process().wait_for_log("outcome=too-many-connections", 3));

    TlsClientConfig other_address = server_->client();
    other_address.source_address = 0x7F000002;  // 127.0.0.2
    const auto reply = create_account(server_->port(), other_address, "Other Address", "password");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->message, "Account created");
    for (const auto& socket : idle) EXPECT_TRUE(still_open(socket.get()));
    // The log line follows the reply.
    EXPECT_TRUE(server_->process().wait_for_log("peer=127.0.0.2:")) << server_->process().log();
}

// Reads the peak resident size that Linux keeps for a process. Being a high-water mark, it still
// shows memory that was used briefly and freed again. The result is empty if the file can't be
// opened or has no such line, as when the process is gone.
std::optional<long> peak_resident_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // The label is 6 characters long; stol skips the blanks after it and stops at the unit.
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return std::nullopt;
}

TEST_F(RobustnessTest, OversizedFramesAreRefusedFromTheirPrefix) {
    start();
    // Only the prefix is sent: the refusal must come without waiting for a
    // body, and without making room for one.
    for (const std::uint32_t announced : {0xFFFFFFFFu, MAX_REQUEST_BYTES + 1}) {
        auto connection = TlsTestConnection::open(server_->port(), server_->client());
        ASSERT_TRUE(connection);
        ASSERT_TRUE(connection->write(protocol::frame_prefix(announced)));
        const auto reply = connection->read_frame();
        ASSERT_TRUE(reply) << announced;
        // The refusal is an ordinary reply frame inside TLS, so a client can decode it like any
        // other answer.
        const auto decoded = protocol::decode_account_response(*reply);
        ASSERT_TRUE(decoded);
        EXPECT_FALSE(decoded->success);
        EXPECT_EQ(decoded->message, "Request too large");
    }
    const auto peak = peak_resident_kib(server_->process().pid());
    ASSERT_TRUE(peak);
    // The limit is 1024 * 1024 KiB, which is 1 GiB. The larger announcement is just under 4 GiB,
    // so a server that filled a buffer of that size would go well past it.
    EXPECT_LT(*peak, 1024 * 1024) << "KiB: the server touched memory for the announced frame";

    // The largest request that is allowed is read and decided.
    const std::string name = "Largest 1234567";
    const std::string new_password(service::MAX_PASSWORD_BYTES, 'n');
    // The old password takes up whatever the other parts leave, with 24 bytes set aside for what
    // the record holds besides its three strings. The size check below fails if the encoding
    // changes and this number no longer fits.
    const std::string old_password(MAX_REQUEST_BYTES - 24 - name.size() - new_password.size(), 'o');
    const auto record = protocol::encode_change_password_request(name, old_password, new_password);
    ASSERT_EQ(record.size(), MAX_REQUEST_BYTES);
    const auto reply = exchange(server_->port(), server_->client(), record);
    ASSERT_TRUE(reply);
    // No such account exists, so this answer shows that the request passed the size check and was
    // decided on its content.
    EXPECT_EQ(reply->message, "Invalid username or password");
}

// A client that sends its whole oversized request before reading gets the
// refusal, not a reset: the server reads and drops the rest of the body.
TEST_F(RobustnessTest, TheRefusalOfAnOversizedRequestArrivesWhileItsBodyIsStillComing) {
    start();
    const protocol::Bytes body(256 * 1024, 'x');
    // Whether a reset overtakes the reply depends on timing, so a single good run would prove
    // little.
    for (int attempt = 0; attempt < 5; ++attempt) {
        auto connection = TlsTestConnection::open(server_->port(), server_->client());
        ASSERT_TRUE(connection);
        ASSERT_TRUE(connection->write_frame(body)) << attempt;
        // Closing a TCP socket with unread data makes the system send a reset, which can destroy a
        // reply the client has not read yet. That is why the server has to take in the rest of the
        // body first.
        const auto reply = connection->read_frame();
        ASSERT_TRUE(reply) << "attempt " << attempt << ": no reply";
        const auto decoded = protocol::decode_account_response(*reply);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->message, "Request too large");
    }
}

TEST_F(RobustnessTest, PlainBytesInsteadOfTlsAreRefused) {
    start();
    net::UniqueSocket plain = connect_loopback(server_->port());
    ASSERT_TRUE(plain.valid());
    // The frame is complete and valid apart from the missing TLS, so nothing else can be the
    // reason for refusing it.
    const protocol::Bytes record =
        protocol::encode_create_account_request("Plain Name", "password");
    const auto prefix = protocol::frame_prefix(static_cast<std::uint32_t>(record.size()));
    protocol::Bytes frame(prefix.begin(), prefix.end());
    frame.insert(frame.end(), record.begin(), record.end());
    // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE could end
    // the whole test program.
    ASSERT_EQ(::send(plain.get(), frame.data(), frame.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(frame.size()));

    const auto answer = read_until_closed(plain.get());
    ASSERT_TRUE(answer) << "the connection stayed open";
    // At most a TLS alert record (content type 21), never a reply frame.
    if (!answer->empty()) {
        EXPECT_EQ((*answer)[0], 21);
    }
    EXPECT_TRUE(server_->process().wait_for_log("outcome=handshake-failed"));

    // The plain request was not carried out: the name is still free.
    const auto reply = create("Plain Name", "password");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->message, "Account created");
}

struct TlsCase {
    // Also serves as the name of the test case, so it may hold only letters, digits and
    // underscores.
    const char* description;
    KeyType key;
    // Both limits are what the client offers; the server's own settings stay the same in all the
    // cases.
    int min_version;
    int max_version;
    std::string ciphers;
    int negotiated;  // 0: the server refuses the handshake
};

// GoogleTest finds this function by its name and parameter type and uses it to print a failing
// case; without it the struct would appear as raw bytes.
void PrintTo(const TlsCase& c, std::ostream* os) {
    *os << c.description;
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second Test base
// beside the one from RobustnessTest.
class TlsSettings : public RobustnessTest, public ::testing::WithParamInterface<TlsCase> {};

TEST_P(TlsSettings, AcceptsWhatTheLauncherOffersAndRefusesOlderOrWeaker) {
    const TlsCase& c = GetParam();
    start({}, c.key);
    // A copy taken after the start, so the changes below affect this one connection and not the
    // configuration held by the server object.
    TlsClientConfig config = server_->client();
    config.min_version = c.min_version;
    config.max_version = c.max_version;
    config.cipher_list = c.ciphers;

    auto connection = TlsTestConnection::open(server_->port(), config);
    if (c.negotiated == 0) {
        EXPECT_FALSE(connection);
        // Shows that the server took part and saw the handshake fail; a connection that merely
        // could not be opened would leave no such line.
        EXPECT_TRUE(server_->process().wait_for_log("outcome=handshake-failed"));
        return;
    }
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->negotiated_version(), c.negotiated);
    // A full request follows, so the case proves that the negotiated session carries data and not
    // just that the handshake ended.
    ASSERT_TRUE(
        connection->write_frame(protocol::encode_create_account_request("Tls User", "password")));
    const auto reply = connection->read_frame();
    ASSERT_TRUE(reply);
    EXPECT_EQ(protocol::decode_account_response(*reply)->message, "Account created");
}

// Where both versions are offered, TLS 1.3 must win with either kind of key. The refused cases use
// an RSA key because their suites authenticate with RSA: with an EC key they would fail for want
// of a matching certificate and prove nothing about the suites. "@SECLEVEL=0" lets the client's
// OpenSSL offer the old versions at all, so that the refusal is the server's.
INSTANTIATE_TEST_SUITE_P(
    Cases, TlsSettings,
    ::testing::Values(TlsCase{"EcKeyTls13", KeyType::EcP256, TLS1_2_VERSION, TLS1_3_VERSION,
                              CLIENT_TLS12_CIPHERS, TLS1_3_VERSION},
                      TlsCase{"RsaKeyTls13", KeyType::Rsa2048, TLS1_2_VERSION, TLS1_3_VERSION,
                              CLIENT_TLS12_CIPHERS, TLS1_3_VERSION},
                      TlsCase{"EcKeyTls12", KeyType::EcP256, TLS1_2_VERSION, TLS1_2_VERSION,
                              CLIENT_TLS12_CIPHERS, TLS1_2_VERSION},
                      TlsCase{"RsaKeyTls12", KeyType::Rsa2048, TLS1_2_VERSION, TLS1_2_VERSION,
                              CLIENT_TLS12_CIPHERS, TLS1_2_VERSION},
                      TlsCase{"Tls11Refused", KeyType::Rsa2048, TLS1_VERSION, TLS1_1_VERSION,
                              "DEFAULT:@SECLEVEL=0", 0},
                      TlsCase{"StaticRsaKeyExchangeRefused", KeyType::Rsa2048, TLS1_2_VERSION,
                              TLS1_2_VERSION, "AES256-GCM-SHA384:AES128-GCM-SHA256", 0},
                      TlsCase{"CbcSuitesRefused", KeyType::Rsa2048, TLS1_2_VERSION, TLS1_2_VERSION,
                              "ECDHE-RSA-AES256-SHA384:ECDHE-RSA-AES128-SHA", 0}),
    [](const auto& info) { return std::string(info.param.description); });

}  // namespace

}  // namespace server::front
