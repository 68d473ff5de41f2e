// Starting and stopping the server: start-up failures, the command line, and
// a graceful stop that loses no account it confirmed.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "support/account_db.hpp"
#include "support/running_server.hpp"

namespace server {

using testing_support::TempDir;

namespace {

using Clock = std::chrono::steady_clock;

// Six threads create accounts without pause until the server goes away, and SIGTERM arrives in the
// middle of that. The check runs one way: a name whose success reply reached a client must be in
// the database. An account that was stored but whose reply got lost is no failure.
TEST(ServerStop, SigtermDuringLoadLosesNoConfirmedAccount) {
    RunningServer server;
    ASSERT_TRUE(server.started()) << server.start_log();

    constexpr int kClients = 6;
    constexpr int kMaxEach = 400;  // bounds the run if the server never stopped
    std::mutex mutex;
    std::vector<std::string> confirmed;
    // Lets the main thread poll the progress without taking the mutex that guards the vector.
    std::atomic<int> confirmed_count{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        // The thread number is captured by value because the loop goes on changing c. The rest is
        // captured by reference, which holds because the threads are joined before those locals go
        // out of scope.
        clients.emplace_back([&, c] {
            for (int i = 0; i < kMaxEach; ++i) {
                // Thread and round make the name unique, as in t2n17 for thread 2, round 17, so no
                // client collides with another's account.
                const std::string name = "t" + std::to_string(c) + "n" + std::to_string(i);
                const auto reply = create_account(server.port(), server.client(), name, "pass");
                if (!reply) return;  // the server has stopped accepting
                if (reply->success) {
                    std::lock_guard lock(mutex);
                    // The name goes in before the count rises, so a count of 30 means that at
                    // least 30 names are recorded.
                    confirmed.push_back(name);
                    ++confirmed_count;
                }
            }
        });
    }
    // Waits for 30 confirmed accounts so that the signal meets a server at work. If they do not
    // come within 30 seconds the loop gives up, and the size check further down reports it instead
    // of the test hanging.
    const auto bound = Clock::now() + std::chrono::seconds(30);
    while (confirmed_count.load() < 30 && Clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    server.process().send_signal(SIGTERM);
    // After the joins nobody else touches the vector, so it is read below without the lock.
    for (auto& client : clients) client.join();

    EXPECT_EQ(server.process().wait_exit(), 0) << server.process().log();
    EXPECT_TRUE(server.process().log().find("stopped") != std::string::npos);
    // Read only once the process has ended, so this is what the server left behind on disk.
    const auto accounts = read_accounts(server.db_path());
    ASSERT_TRUE(accounts);
    EXPECT_GE(confirmed.size(), 30u);
    for (const auto& name : confirmed) EXPECT_EQ(accounts->count(name), 1u) << name;
}

// The signal, and whether the server inherited it as ignored (as a shell
// starts a background job).
class IdleStop : public ::testing::TestWithParam<std::tuple<int, bool>> {};

// An ignored signal stays ignored across exec, so a server started that way stops only if it sets
// its own handling for the signal. Both cases must end with status 0 and name the right signal in
// the log.
TEST_P(IdleStop, EndsWithStatusZero) {
    const auto [signal_number, inherited_ignored] = GetParam();
    RunningServer server({}, KeyType::EcP256, inherited_ignored);
    ASSERT_TRUE(server.started()) << server.start_log();
    server.process().send_signal(signal_number);
    EXPECT_EQ(server.process().wait_exit(), 0);
    const std::string log = server.process().log();
    EXPECT_NE(log.find(signal_number == SIGINT ? "stopping on SIGINT" : "stopping on SIGTERM"),
              std::string::npos)
        << log;
}

// Two signals times two inherited states give four tests, named Sigint, SigintInheritedIgnored,
// Sigterm and SigtermInheritedIgnored.
INSTANTIATE_TEST_SUITE_P(Signals, IdleStop,
                         ::testing::Combine(::testing::Values(SIGINT, SIGTERM), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == SIGINT ? "Sigint"
                                                                                  : "Sigterm") +
                                    (std::get<1>(info.param) ? "InheritedIgnored" : "");
                         });

// SIGHUP reads the certificate and key again: a request already in flight
// finishes on the old identity, a new connection gets the new one, and a
// broken file keeps the old identity in place.
TEST(ServerReload, SighupSwapsTheIdentityWithoutDroppingARequestInFlight) {
    TempDir dir;
    const IdentityFiles first = make_identity_files(dir.path());
    // Started from files in the test's own folder, because the test later overwrites the
    // certificate and key at these same paths.
    auto server =
        ServerProcess::start({"--listen", "127.0.0.1:0", "--db", dir.path() / "a.db", "--cert",
                              first.cert_pem, "--key", first.key_pem, "--hash-cost", "min"});
    ASSERT_TRUE(server);
    TlsClientConfig old_client;
    old_client.trusted_cert_der = first.cert_der_bytes;

    auto in_flight = TlsTestConnection::open(server->port(), old_client);
    ASSERT_TRUE(in_flight);
    const auto record = protocol::encode_create_account_request("In Flight", "password");
    // Sends only the length prefix and holds the record back, so the request is half delivered
    // while the identity is swapped.
    ASSERT_TRUE(
        in_flight->write(protocol::frame_prefix(static_cast<std::uint32_t>(record.size()))));

    std::filesystem::create_directory(dir.path() / "next");
    const IdentityFiles next = make_identity_files(dir.path() / "next");
    // SIGHUP carries no new paths, so the new pair has to replace the old files under their old
    // names. Both copies are finished before the signal is sent; a reload between them would find
    // a certificate and a key that do not match.
    std::filesystem::copy_file(next.cert_pem, first.cert_pem,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(next.key_pem, first.key_pem,
                               std::filesystem::copy_options::overwrite_existing);
    server->send_signal(SIGHUP);
    // The reload happens at some point after the signal, so the test waits for the log line.
    // Without that, the connections below might still meet the old identity.
    ASSERT_TRUE(server->wait_for_log("certificate and key reloaded")) << server->log();

    // Completes the frame begun before the reload, on the connection whose handshake used the old
    // certificate.
    ASSERT_TRUE(in_flight->write(record));
    const auto reply = in_flight->read_frame();
    ASSERT_TRUE(reply) << server->log();
    EXPECT_EQ(protocol::decode_account_response(*reply)->message, "Account created");

    TlsClientConfig new_client;
    new_client.trusted_cert_der = next.cert_der_bytes;
    // This client still trusts only the first certificate, so its failure shows that new
    // connections no longer get the old one.
    EXPECT_FALSE(TlsTestConnection::open(server->port(), old_client));
    const auto created = create_account(server->port(), new_client, "After Reload", "password");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->message, "Account created");

    // A key that no longer matches: the server says so and keeps the new identity.
    std::filesystem::create_directory(dir.path() / "stranger");
    const IdentityFiles stranger = make_identity_files(dir.path() / "stranger");
    // Only the key is replaced. The certificate on disk is still the one from the second pair, so
    // the two files now disagree.
    std::filesystem::copy_file(stranger.key_pem, first.key_pem,
                               std::filesystem::copy_options::overwrite_existing);
    server->send_signal(SIGHUP);
    ASSERT_TRUE(server->wait_for_log("keeping the current certificate")) << server->log();
    // A client that trusts only the second certificate still gets through, so the failed reload
    // changed nothing.
    const auto still = create_account(server->port(), new_client, "Still Served", "password");
    ASSERT_TRUE(still);
    EXPECT_EQ(still->message, "Account created");
    EXPECT_EQ(server->stop(), 0);
}

TEST(ServerStart, ListensOnIpv6Loopback) {
    RunningServer server({"--listen", "[::1]:0"});
    // Only a failure to listen counts as a machine without IPv6 and skips the test. Any other
    // start-up failure falls through to the assertion below.
    if (!server.started() && server.start_log().find("cannot listen") != std::string::npos)
        GTEST_SKIP() << "no IPv6 loopback here: " << server.start_log();
    ASSERT_TRUE(server.started()) << server.start_log();
    EXPECT_NE(server.process().log().find("listening on [::1]:"), std::string::npos);
    EXPECT_EQ(server.process().stop(), 0);
}

TEST(ServerStart, TakesAPemCertificateAsWellAsDer) {
    TempDir dir;
    const IdentityFiles identity = make_identity_files(dir.path());
    auto process =
        ServerProcess::start({"--listen", "127.0.0.1:0", "--db", dir.path() / "a.db", "--cert",
                              identity.cert_pem, "--key", identity.key_pem, "--hash-cost", "min"});
    ASSERT_TRUE(process);
    TlsClientConfig client;
    // The client trusts the DER bytes of the certificate the server was given as PEM, so a
    // successful handshake shows that both forms hold the same certificate.
    client.trusted_cert_der = identity.cert_der_bytes;
    const auto reply = create_account(process->port(), client, "Pem User", "password");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->message, "Account created");
    EXPECT_EQ(process->stop(), 0);
}

struct StartFailure {
    const char* description;
    std::vector<std::string> arguments;  // after the defaults
    int exit_status;
    const char* output_mentions;
};

// GoogleTest calls this to show the parameter, which gives the description instead of a dump of
// the struct's bytes.
void PrintTo(const StartFailure& c, std::ostream* os) {
    *os << c.description;
}

class ServerStartFailure : public ::testing::TestWithParam<StartFailure> {};

TEST_P(ServerStartFailure, EndsWithAReason) {
    TempDir dir;
    const IdentityFiles identity = make_identity_files(dir.path());
    std::filesystem::create_directory(dir.path() / "other");
    const IdentityFiles other = make_identity_files(dir.path() / "other");  // another key pair
    // A complete command line that would start a server. Cases append to it, and a later value
    // overrides an earlier one, so each states only what it changes.
    std::vector<std::string> arguments{
        "--listen",        "127.0.0.1:0", "--db",           dir.path() / "a.db", "--cert",
        identity.cert_der, "--key",       identity.key_pem, "--hash-cost",       "min"};
    // Copied, not referenced, because the placeholders are replaced here. The real paths exist
    // only once this test has made its temporary folder, long after the table of cases was built.
    for (std::string argument : GetParam().arguments) {
        if (argument == "OTHER_KEY") argument = other.key_pem;
        if (argument == "MISSING_FOLDER") argument = dir.path() / "missing" / "deeper" / "a.db";
        arguments.push_back(argument);
    }
    const auto run = run_server_to_end(arguments);
    ASSERT_TRUE(run) << "the server did not end";
    EXPECT_EQ(run->exit_status, GetParam().exit_status) << run->output;
    EXPECT_NE(run->output.find(GetParam().output_mentions), std::string::npos) << run->output;
    // Holds for the help and version cases too: none of these runs may get as far as listening.
    EXPECT_EQ(run->output.find("listening on"), std::string::npos);
}

// Status 0 is for help and version, 2 for a command line that cannot be understood, 1 for a server
// that could not start. The version text is matched up to "1.", so only the major number is fixed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerStartFailure,
    ::testing::Values(
        StartFailure{"help", {"--help"}, 0, "--listen ADDR:PORT"},
        StartFailure{"version", {"--version"}, 0, "zelquin-account-server 1."},
        StartFailure{"unknown option", {"--colour"}, 2, "unknown option '--colour'"},
        StartFailure{"missing certificate",
                     {"--cert", "/nonexistent/cert.der"},
                     1,
                     "cannot read the certificate"},
        StartFailure{"key of another certificate", {"--key", "OTHER_KEY"}, 1, "does not match"},
        StartFailure{
            "database folder missing", {"--db", "MISSING_FOLDER"}, 1, "cannot open the database"},
        StartFailure{"address not local", {"--listen", "192.0.2.1:0"}, 1, "cannot listen"}),
    [](const auto& info) {
        std::string name = info.param.description;
        // Test names may hold only letters, digits and underscores, so "unknown option" becomes
        // unknown_option. The cast is needed because isalnum is undefined for negative char
        // values.
        for (auto& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(ServerStart, RefusesAPortInUse) {
    RunningServer first;
    ASSERT_TRUE(first.started()) << first.start_log();
    // The second server gets its own database and identity, so the port is all it shares with the
    // first.
    TempDir dir;
    const IdentityFiles identity = make_identity_files(dir.path());
    const auto run = run_server_to_end({"--listen", "127.0.0.1:" + std::to_string(first.port()),
                                        "--db", dir.path() / "a.db", "--cert", identity.cert_der,
                                        "--key", identity.key_pem});
    ASSERT_TRUE(run);
    EXPECT_EQ(run->exit_status, 1);
    EXPECT_NE(run->output.find("cannot listen on 127.0.0.1:"), std::string::npos) << run->output;
    // The failed rival must not have disturbed the first server, which still stops normally.
    EXPECT_EQ(first.process().stop(), 0);
}

}  // namespace

}  // namespace server
