// Several server processes on one PostgreSQL database: every server sees
// every other's accounts at once, a name is unique across all of them, and
// what one acknowledged survives the database restarting.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "server/service/account_service.hpp"
#include "support/account_db.hpp"
#include "support/postgres_cluster.hpp"
#include "support/server_group.hpp"

namespace server::store {

namespace {

using namespace std::chrono_literals;

// The i-th of the 2^n spellings of `name` in upper and lower case letters.
std::string spelling(std::string name, unsigned i) {
    // Bit 0 of i belongs to the first letter and each later letter takes the next bit; a space
    // uses none up. With "shared name" and i = 5 (binary 101) the first and third letters are
    // raised, giving "ShAred name". A clear bit leaves the letter as it was passed, so the name
    // has to come in lower case for the spellings to differ.
    for (char& c : name) {
        if (c == ' ') continue;
        if (i & 1u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        i >>= 1;
    }
    return name;
}

// Fifty threads race to create one name in fifty spellings. The ten letters of "shared name" give
// 1024 spellings, so i from 0 to 49 never repeats one, and a uniqueness check that minded case
// would let several through.
TEST(SharedDatabase, ConcurrentCreatesOfOneNameOverTwoServersMakeOneAccount) {
    ServerGroup servers(2);
    ASSERT_TRUE(servers.started()) << servers.start_log();

    std::mutex mutex;
    std::vector<std::optional<protocol::AccountResponse>> replies;
    std::vector<std::thread> clients;
    for (unsigned i = 0; i < 50; ++i) {
        clients.emplace_back([&, i] {
            // Even i goes to server 0 and odd i to server 1. As bit 0 also sets the case of the
            // first letter, one server sees "s..." and the other "S...", so a clash between the
            // servers is always one of differing spellings.
            const auto reply =
                create_account(servers.server(i % 2).port(), servers.client(),
                               spelling("shared name", i), "password " + std::to_string(i));
            // Taken after the reply has come, so that the requests themselves overlap and just the
            // push_back is serialised.
            std::lock_guard lock(mutex);
            replies.push_back(reply);
        });
    }
    // After the joins no thread touches replies any more, which is why the loop below reads it
    // without the mutex.
    for (auto& client : clients) client.join();

    int created = 0, taken = 0;
    for (const auto& reply : replies) {
        ASSERT_TRUE(reply) << "a request got no reply";
        if (reply->success && reply->message == service::ACCOUNT_CREATED_MESSAGE)
            ++created;
        else if (!reply->success && reply->message == service::USERNAME_TAKEN_MESSAGE)
            ++taken;
        else
            ADD_FAILURE() << "unexpected reply: " << reply->message;
    }
    // One winner and 49 refusals account for all 50 replies; the row count read from the database
    // then shows that no second spelling was stored behind a refusal.
    EXPECT_EQ(created, 1);
    EXPECT_EQ(taken, 49);
    const auto accounts = read_accounts_at(servers.database_uri());
    ASSERT_TRUE(accounts);
    EXPECT_EQ(accounts->size(), 1u);
    // Both servers took part (each writes its log line just after its reply).
    for (std::size_t s = 0; s < servers.size(); ++s)
        EXPECT_TRUE(servers.server(s).process().wait_for_log("kind=create-account", 25))
            << servers.server(s).process().log();
}

// Each step goes to the other server than the one that made the change it depends on, with no wait
// in between, so an answer from a stale per-server copy of the accounts would fail here.
TEST(SharedDatabase, WhatOneServerDidTheOtherKnowsAtOnce) {
    ServerGroup servers(2);
    ASSERT_TRUE(servers.started()) << servers.start_log();
    const auto a = servers.server(0).port(), b = servers.server(1).port();
    const auto& client = servers.client();

    auto reply = create_account(a, client, "Frank Miller", "first pass");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->message, service::ACCOUNT_CREATED_MESSAGE);
    reply = create_account(b, client, "FRANK MILLER", "other pass");
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->success);
    EXPECT_EQ(reply->message, service::USERNAME_TAKEN_MESSAGE);

    // Server b changes the password of an account that a created. Server a must then refuse "first
    // pass" and accept "second pass", which shows the new hash has replaced the old one for both.
    reply = change_password(b, client, "frank miller", "first pass", "second pass");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->message, service::PASSWORD_CHANGED_MESSAGE);
    reply = change_password(a, client, "Frank Miller", "first pass", "third pass");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->message, service::INVALID_CREDENTIALS_MESSAGE);
    reply = change_password(a, client, "Frank Miller", "second pass", "third pass");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->message, service::PASSWORD_CHANGED_MESSAGE);

    for (std::size_t s = 0; s < servers.size(); ++s)
        EXPECT_EQ(servers.server(s).process().stop(), 0) << servers.server(s).process().log();
}

// The throttling state is in the database: failures made through one server
// lock the name on the other, and the limit of an address (here the
// front's, as every player comes from it) holds across both.
TEST(SharedDatabase, FailuresThroughOneServerLockTheNameOnTheOther) {
    // The limit of 12 is used up exactly: 1 create, 5 wrong passwords, 2 refusals under the lock
    // and 1 successful change make 9, and 3 more creates make 12. Requests that were refused count
    // too, so adding or removing a request above the last block shifts the point where the limit
    // strikes.
    ServerGroup servers(2, {"--requests-per-address", "12"});
    ASSERT_TRUE(servers.started()) << servers.start_log();
    const auto a = servers.server(0).port(), b = servers.server(1).port();
    const auto& client = servers.client();
    // Turns a missing reply into text, so that the comparisons below fail with a readable message
    // instead of reading an empty optional.
    const auto message = [](const std::optional<protocol::AccountResponse>& reply) {
        return reply ? reply->message : "(no reply)";
    };

    ASSERT_EQ(message(create_account(a, client, "Grace Hopper", "right pass")),
              service::ACCOUNT_CREATED_MESSAGE);
    // i = 0, 2 and 4 go to a, i = 1 and 3 to b. Neither server sees more than three failures
    // itself, so the lock that follows can come only from the shared count. The fifth failure is
    // still answered as invalid credentials; the lock shows from the next request on.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(message(change_password(i % 2 ? b : a, client, "grace hopper",
                                          "wrong " + std::to_string(i), "new pass")),
                  service::INVALID_CREDENTIALS_MESSAGE);
    // The password is right here, so the refusal shows that the lock is applied whatever the
    // password is, in any spelling of the name and on both servers.
    EXPECT_EQ(message(change_password(b, client, "Grace Hopper", "right pass", "new pass")),
              service::TOO_MANY_ATTEMPTS_MESSAGE);
    EXPECT_EQ(message(change_password(a, client, "GRACE HOPPER", "right pass", "new pass")),
              service::TOO_MANY_ATTEMPTS_MESSAGE);

    // Once the lock's time has passed, the right password works on either.
    ASSERT_TRUE(age_attempts(servers.database_uri(), 15'000));
    // The 15 s shift has to outlast the lock and yet leave the earlier requests within the address
    // limit's window, since the refusals at the end rely on them still being counted.
    EXPECT_EQ(message(change_password(b, client, "Grace Hopper", "right pass", "new pass")),
              service::PASSWORD_CHANGED_MESSAGE);

    // 9 requests so far; 3 more go, through either server, then none.
    EXPECT_EQ(message(create_account(a, client, "Grace Two", "password")),
              service::ACCOUNT_CREATED_MESSAGE);
    EXPECT_EQ(message(create_account(b, client, "Grace Three", "password")),
              service::ACCOUNT_CREATED_MESSAGE);
    EXPECT_EQ(message(create_account(a, client, "Grace Four", "password")),
              service::ACCOUNT_CREATED_MESSAGE);
    // The 13th request. "Grace Five" has never been used, so neither a taken name nor a lock on
    // the name can explain the refusal.
    EXPECT_EQ(message(create_account(b, client, "Grace Five", "password")),
              service::TOO_MANY_ATTEMPTS_MESSAGE);
    EXPECT_EQ(message(create_account(a, client, "Grace Five", "password")),
              service::TOO_MANY_ATTEMPTS_MESSAGE);

    for (std::size_t s = 0; s < servers.size(); ++s)
        EXPECT_EQ(servers.server(s).process().stop(), 0) << servers.server(s).process().log();
}

// Four threads create accounts without pause while the database is crashed and restarted. The test
// then compares what clients were told with what is stored: acknowledged names must be a subset of
// the stored ones, and those a subset of the sent ones.
TEST(SharedDatabase, EveryAcknowledgedCreateSurvivesADatabaseCrashUnderLoad) {
    ServerGroup servers(2);
    ASSERT_TRUE(servers.started()) << servers.start_log();
    PostgresCluster* cluster = test_postgres_cluster();

    // Guards sent, acknowledged and unexpected, which the client threads fill while the main
    // thread polls the count.
    std::mutex mutex;
    std::set<std::string> sent;
    std::vector<std::string> acknowledged;
    std::vector<std::string> unexpected;
    std::atomic<int> server_errors{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> clients;
    for (int t = 0; t < 4; ++t) {
        clients.emplace_back([&, t] {
            for (int k = 0; !stop; ++k) {
                // Thread and counter together make the name unique, so "username taken" is never a
                // proper answer and would land in unexpected. For instance t = 2, k = 7 gives
                // "load 2 n7", sent to server 1.
                const std::string name = "load " + std::to_string(t) + " n" + std::to_string(k);
                {
                    // The name is noted before the request goes out. Noted afterwards, an account
                    // committed just as its reply was lost could look like one that nobody sent.
                    std::lock_guard lock(mutex);
                    sent.insert(name);
                }
                const auto reply =
                    create_account(servers.server(static_cast<std::size_t>(k % 2)).port(),
                                   servers.client(), name, "password");
                std::lock_guard lock(mutex);
                // A server error is tolerated as the honest answer while the database is down. A
                // missing reply or any other message is not, as the servers themselves are meant
                // to stay up.
                if (reply && reply->success && reply->message == service::ACCOUNT_CREATED_MESSAGE)
                    acknowledged.push_back(name);
                else if (reply && !reply->success &&
                         reply->message == service::SERVER_ERROR_MESSAGE)
                    ++server_errors;
                else
                    unexpected.push_back(name + ": " + (reply ? reply->message : "no reply"));
            }
        });
    }
    const auto count = [&] {
        std::lock_guard lock(mutex);
        return acknowledged.size();
    };
    const auto wait_for_count = [&](std::size_t n) {
        const auto deadline = std::chrono::steady_clock::now() + 120s;
        while (count() < n && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        // Counts once more, so that reaching n just as the deadline passes is still a success.
        return count() >= n;
    };

    const bool loaded = wait_for_count(30);
    bool restarted = false;
    std::size_t before_restart = 0;
    if (loaded && cluster->stop(PostgresCluster::StopMode::Crash)) {
        std::this_thread::sleep_for(300ms);  // requests meet a database that is gone
        // Taken while the database is down, so the 30 further acknowledgements awaited below have
        // to come from after the restart.
        before_restart = count();
        restarted = cluster->restart();
    }
    // The servers reconnect by themselves.
    const bool recovered = restarted && wait_for_count(before_restart + 30);
    // The threads are stopped and joined before the first ASSERT. A failing ASSERT returns from
    // the test, and destroying a thread that is still joinable would terminate the whole program.
    stop = true;
    for (auto& client : clients) client.join();

    ASSERT_TRUE(loaded);
    ASSERT_TRUE(restarted) << cluster->server_log();
    EXPECT_TRUE(recovered) << servers.server(0).process().log();
    // The streamed part is evaluated only on failure, when unexpected has a first element.
    EXPECT_TRUE(unexpected.empty()) << unexpected.front();
    const auto accounts = read_accounts_at(servers.database_uri());
    ASSERT_TRUE(accounts);
    for (const auto& name : acknowledged) EXPECT_TRUE(accounts->count(name)) << name << " is lost";
    // Nothing is stored under a name nobody sent (a request that met the
    // crash may or may not have been committed; either is fine).
    for (const auto& [name, hash] : *accounts) EXPECT_TRUE(sent.count(name)) << name;
    for (std::size_t s = 0; s < servers.size(); ++s)
        EXPECT_EQ(servers.server(s).process().stop(), 0) << servers.server(s).process().log();
    std::cout << acknowledged.size() << " creates acknowledged, " << server_errors
              << " answered with a server error while the database was down\n";
}

}  // namespace

}  // namespace server::store
