// The SQLite database write-locked from outside the server (the sqlite3
// shell, a backup, a script): reads still answer at once, writes give up
// after a short wait with a clear answer, and nothing is lost once the lock
// is gone.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/account_db.hpp"
#include "support/running_server.hpp"

namespace server::store {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::seconds;

// Another process's connection holding the database's write lock until it
// is released or dropped.
class OutsideWriteLock {
  public:
    explicit OutsideWriteLock(const std::filesystem::path& db) {
        if (sqlite3_open_v2(db.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return;
        sqlite3_busy_timeout(db_, 5000);
        held_ = sqlite3_exec(db_,
                             "BEGIN IMMEDIATE; INSERT INTO accounts (username, password_hash) "
                             "VALUES ('Outside Writer', 'x')",
                             nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~OutsideWriteLock() {
        release();
        sqlite3_close(db_);
    }
    bool held() const { return held_; }
    // Rolls back: the outside writer's row never becomes visible.
    void release() {
        if (held_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        held_ = false;
    }

  private:
    sqlite3* db_ = nullptr;
    bool held_ = false;
};

constexpr std::string_view kServerError = "Server error, please try again later";

std::string answer(const std::optional<protocol::AccountResponse>& reply) {
    return reply ? reply->message : "(no reply)";
}

long long milliseconds_of(Clock::duration span) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(span).count();
}

TEST(BusyDatabase, ReadsAnswerAndWritesGiveUpWhileAnotherProcessHoldsTheWriteLock) {
    RunningServer server;
    ASSERT_TRUE(server.started()) << server.start_log();
    const auto port = server.port();
    const TlsClientConfig& client = server.client();
    ASSERT_EQ(answer(create_account(port, client, "Known Player", "password1")), "Account created");

    OutsideWriteLock lock(server.db_path());
    ASSERT_TRUE(lock.held());

    // Writers keep the server's write connection busy for the whole time.
    std::atomic<bool> stop{false};
    std::atomic<int> writes_answered{0};
    std::vector<std::string> unexpected;
    std::mutex unexpected_mutex;
    std::vector<std::thread> writers;
    for (int w = 0; w < 3; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; !stop; ++i) {
                const auto started = Clock::now();
                const std::string name = "Writer " + std::to_string(w) + " " + std::to_string(i);
                const std::string reply = answer(create_account(port, client, name, "password"));
                const auto took = Clock::now() - started;
                ++writes_answered;
                // A write waits at most about 2 s (for the write connection,
                // then for the lock); generous here for a loaded machine.
                if (reply == kServerError && took < seconds(4)) continue;
                std::lock_guard guard(unexpected_mutex);
                unexpected.push_back(name + ": " + reply + " after " +
                                     std::to_string(milliseconds_of(took)) + " ms");
            }
        });
    }
    // Reads answer while the writes wait: a taken name (the test server
    // does not throttle addresses, which would record every request first).
    for (int i = 0; i < 6; ++i) {
        const auto started = Clock::now();
        const auto taken = answer(create_account(port, client, "KNOWN PLAYER", "password"));
        const auto took = Clock::now() - started;
        EXPECT_EQ(taken, "Username already taken");
        EXPECT_LT(took, seconds(2))
            << milliseconds_of(took) << " ms: a read waited behind the blocked writes";
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    stop = true;
    for (auto& writer : writers) writer.join();
    EXPECT_GE(writes_answered.load(), 3);
    for (const auto& write : unexpected) ADD_FAILURE() << write;
    // An attempt at a password is recorded before it is checked: a write too.
    for (const char* old_password : {"password1", "not it"}) {
        const auto started = Clock::now();
        EXPECT_EQ(answer(change_password(port, client, "Known Player", old_password, "password2")),
                  kServerError);
        EXPECT_LT(Clock::now() - started, seconds(4));
    }

    // Once the lock is gone, the writes that gave up can be made again, and
    // nothing that was stored before is lost.
    lock.release();
    EXPECT_EQ(answer(create_account(port, client, "Writer 0 0", "password")), "Account created");
    EXPECT_EQ(answer(change_password(port, client, "Known Player", "password1", "password2")),
              "Password changed");
    const auto accounts = read_accounts(server.db_path());
    ASSERT_TRUE(accounts);
    EXPECT_EQ(accounts->size(), 2u);
    EXPECT_EQ(accounts->count("Known Player"), 1u);
    EXPECT_EQ(accounts->count("Writer 0 0"), 1u);
    EXPECT_TRUE(server.process().wait_for_log("outcome=storage-error"));
    EXPECT_EQ(server.process().stop(), 0) << server.process().log();
}

}  // namespace

}  // namespace server::store
