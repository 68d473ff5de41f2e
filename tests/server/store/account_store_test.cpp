#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>
#include <vector>

#include "server/store/open_store.hpp"
#include "support/account_db.hpp"
#include "support/postgres_cluster.hpp"
#include "support/temp_dir.hpp"

namespace server::store {

using testing_support::TempDir;

namespace {

using Status = AccountStore::Status;

enum class Backend { Sqlite, Postgres };

std::string backend_name(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Sqlite ? "SQLite" : "PostgreSQL";
}

// The store cases, run against both backends: what the service relies on
// must hold the same way whichever database sits behind it.
class AccountStoreTest : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        if (GetParam() == Backend::Sqlite) {
            location_ = dir_.path() / "accounts.db";
        } else {
            std::string log;
            cluster_ = test_postgres_cluster(&log);
            ASSERT_TRUE(cluster_) << log;
            const auto uri = cluster_->create_database();
            ASSERT_TRUE(uri) << cluster_->server_log();
            location_ = *uri;
        }
        store_ = open_store(location_, error_);
        ASSERT_TRUE(store_) << error_;
    }

    std::map<std::string, std::string> accounts() const {
        const auto accounts = read_accounts_at(location_);
        EXPECT_TRUE(accounts) << "cannot read the accounts back";
        return accounts.value_or(std::map<std::string, std::string>{});
    }

    TempDir dir_;
    PostgresCluster* cluster_ = nullptr;
    std::string location_;
    std::string error_;
    std::unique_ptr<AccountStore> store_;
};

INSTANTIATE_TEST_SUITE_P(Backends, AccountStoreTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), backend_name);

TEST_P(AccountStoreTest, NamesAreUniqueWithoutRegardToCase) {
    EXPECT_EQ(store_->insert("Alice Smith", "hash-1"), Status::Done);
    EXPECT_EQ(store_->insert("ALICE SMITH", "hash-2"), Status::Taken);
    EXPECT_EQ(store_->insert("alice smith", "hash-3"), Status::Taken);
    EXPECT_EQ(store_->find_name("aLiCe SmItH"), Status::Done);
    EXPECT_EQ(store_->find_name("Alice Smit"), Status::Missing);
    EXPECT_EQ(store_->find_name("Alice Smith "), Status::Missing);

    const auto found = store_->find("alice SMITH");
    ASSERT_EQ(found.status, Status::Done);
    EXPECT_EQ(found.account.password_hash, "hash-1");
    // The name is kept as it was first written.
    EXPECT_EQ(accounts(), (std::map<std::string, std::string>{{"Alice Smith", "hash-1"}}));
}

TEST_P(AccountStoreTest, OnlyAsciiLettersFoldTheirCase) {
    // Both stores compare as SQLite's NOCASE does: A-Z and a-z only.
    EXPECT_EQ(store_->insert("\xC3\x89mile", "upper-e-acute"), Status::Done);  // "Émile"
    EXPECT_EQ(store_->insert("\xC3\xA9mile", "lower-e-acute"), Status::Done);  // "émile"
    EXPECT_EQ(store_->insert("\xC3\x89MILE", "taken"), Status::Taken);         // "ÉMILE"
    EXPECT_EQ(store_->find_name("Emile"), Status::Missing);
    EXPECT_EQ(store_->insert("stra\xC3\x9F"
                             "e",
                             "sharp-s"),
              Status::Done);  // "straße"
    EXPECT_EQ(store_->find_name("STRASSE"), Status::Missing);
    EXPECT_EQ(store_->find("\xC3\xA9MILE").account.password_hash, "lower-e-acute");
    EXPECT_EQ(accounts().size(), 3u);
}

TEST_P(AccountStoreTest, TextIsBoundNotSpliced) {
    const std::string name = "x'); DROP TABLE accounts; --";
    EXPECT_EQ(store_->insert(name, "it's \"quoted\" $1 \\"), Status::Done);
    const auto found = store_->find(name);
    ASSERT_EQ(found.status, Status::Done);
    EXPECT_EQ(found.account.password_hash, "it's \"quoted\" $1 \\");
    EXPECT_EQ(store_->find("x").status, Status::Missing);
    EXPECT_EQ(store_->find_name("%"), Status::Missing);  // no pattern matching either
    EXPECT_EQ(accounts().size(), 1u);
}

TEST_P(AccountStoreTest, ReplacesAHashOnlyWhileItIsUnchanged) {
    ASSERT_EQ(store_->insert("bob1", "first"), Status::Done);
    ASSERT_EQ(store_->insert("bob2", "first"), Status::Done);
    const auto found = store_->find("bob1");
    ASSERT_EQ(found.status, Status::Done);
    EXPECT_EQ(store_->replace_hash(found.account.id, "first", "second"), Status::Done);
    // A change decided on the old hash lost the race and must not overwrite.
    EXPECT_EQ(store_->replace_hash(found.account.id, "first", "third"), Status::Stale);
    EXPECT_EQ(store_->find("bob1").account.password_hash, "second");
    // Only that account changed.
    EXPECT_EQ(store_->find("bob2").account.password_hash, "first");
}

TEST_P(AccountStoreTest, KeepsAccountsWhenReopened) {
    ASSERT_EQ(store_->insert("carol", "h"), Status::Done);
    store_.reset();
    store_ = open_store(location_, error_);
    ASSERT_TRUE(store_) << error_;
    EXPECT_EQ(store_->find_name("CAROL"), Status::Done);
    EXPECT_EQ(store_->insert("Carol", "h"), Status::Taken);
}

TEST_P(AccountStoreTest, ASecondStoreOnTheSameDatabaseSeesEveryNameAtOnce) {
    // As a second server process on the same database would.
    auto other = open_store(location_, error_);
    ASSERT_TRUE(other) << error_;
    ASSERT_EQ(store_->insert("Dave Jones", "h1"), Status::Done);
    EXPECT_EQ(other->find_name("dave jones"), Status::Done);
    EXPECT_EQ(other->insert("DAVE JONES", "h2"), Status::Taken);
    ASSERT_EQ(other->insert("erin", "h3"), Status::Done);
    EXPECT_EQ(store_->find("ERIN").account.password_hash, "h3");
}

TEST_P(AccountStoreTest, OneOfManyRacingInsertsOfANameWins) {
    auto other = open_store(location_, error_);
    ASSERT_TRUE(other) << error_;
    const std::vector<std::string> spellings{"racing name", "RACING NAME", "Racing Name",
                                             "rAcInG nAmE"};
    std::atomic<int> done{0}, taken{0}, failed{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 24; ++i) {
        AccountStore& target = i % 2 ? *other : *store_;
        const std::string name = spellings[static_cast<std::size_t>(i) % spellings.size()];
        threads.emplace_back([&, name, i] {
            switch (target.insert(name, "hash-" + std::to_string(i))) {
                case Status::Done:
                    ++done;
                    break;
                case Status::Taken:
                    ++taken;
                    break;
                default:
                    ++failed;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(done.load(), 1);
    EXPECT_EQ(taken.load(), 23);
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(accounts().size(), 1u);
}

using Kind = AccountStore::AttemptKind;

constexpr std::int64_t kT0 = 1'800'000'000'000;  // a time in 2027, in ms
constexpr std::int64_t kMinute = 60'000;

struct Seen {
    std::int64_t count;
    std::int64_t latest_ms;
    bool recorded;
    bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& s, std::ostream* os) {
    *os << "{count " << s.count << ", latest " << s.latest_ms << (s.recorded ? ", recorded}" : "}");
}

// One attempt at `now` in a window of `length` ms, recorded while fewer than
// `limit` attempts are in the window; what the store counted, or nothing
// when it failed.
std::optional<Seen> attempt(AccountStore& store, Kind kind, std::string_view key, std::int64_t now,
                            std::int64_t limit = 1000, std::int64_t length = kMinute) {
    const auto check =
        store.try_attempt({kind, key, now, now - length + 1},
                          [limit](const AccountStore::Attempts& a) { return a.count < limit; });
    if (check.status != Status::Done) return std::nullopt;
    return Seen{check.before.count, check.before.latest_ms, check.recorded};
}

TEST_P(AccountStoreTest, CountsAttemptsPerKindAndKeyWithinTheWindow) {
    AccountStore& s = *store_;
    EXPECT_EQ(attempt(s, Kind::Account, "alice", kT0), (Seen{0, 0, true}));
    EXPECT_EQ(attempt(s, Kind::Account, "alice", kT0 + 10), (Seen{1, kT0, true}));
    // Kinds and keys are apart; keys are compared exactly (the caller folds case).
    EXPECT_EQ(attempt(s, Kind::Address, "alice", kT0 + 20), (Seen{0, 0, true}));
    EXPECT_EQ(attempt(s, Kind::Account, "ALICE", kT0 + 30), (Seen{0, 0, true}));
    EXPECT_EQ(attempt(s, Kind::Account, "alice'--", kT0 + 30), (Seen{0, 0, true}));
    // Refused by the caller: counted, not recorded.
    EXPECT_EQ(attempt(s, Kind::Account, "alice", kT0 + 40, 2), (Seen{2, kT0 + 10, false}));
    EXPECT_EQ(attempt(s, Kind::Account, "alice", kT0 + 50, 2), (Seen{2, kT0 + 10, false}));
    // A minute after the first attempt, only the second one is in the window.
    EXPECT_EQ(attempt(s, Kind::Account, "alice", kT0 + kMinute), (Seen{1, kT0 + 10, true}));
    EXPECT_EQ(attempt(s, Kind::Account, "alice", kT0 + kMinute + 10, 1000, 1), (Seen{0, 0, true}));
}

TEST_P(AccountStoreTest, ClearingForgetsOneKeyOfOneKindOnly) {
    AccountStore& s = *store_;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(attempt(s, Kind::Account, "bob", kT0 + i));
        ASSERT_TRUE(attempt(s, Kind::Account, "carol", kT0 + i));
        ASSERT_TRUE(attempt(s, Kind::Address, "bob", kT0 + i));
    }
    EXPECT_EQ(s.clear_attempts(Kind::Account, "bob"), Status::Done);
    EXPECT_EQ(attempt(s, Kind::Account, "bob", kT0 + 5), (Seen{0, 0, true}));
    EXPECT_EQ(attempt(s, Kind::Account, "carol", kT0 + 5), (Seen{3, kT0 + 2, true}));
    EXPECT_EQ(attempt(s, Kind::Address, "bob", kT0 + 5), (Seen{3, kT0 + 2, true}));
    EXPECT_EQ(s.clear_attempts(Kind::Account, "nobody"), Status::Done);
}

TEST_P(AccountStoreTest, ForgetsAttemptsOnceTheyAreOutOfTheirWindow) {
    AccountStore& s = *store_;
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(attempt(s, Kind::Address, "192.0.2." + std::to_string(i), kT0 + i));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(attempt(s, Kind::Account, "dave", kT0 + i));
    EXPECT_EQ(count_attempt_rows(location_), 103);
    // Later attempts sweep out what no window counts any more, a batch at a
    // time, and only of their own kind (whose windows may differ).
    const std::int64_t later = kT0 + 2 * kMinute;
    ASSERT_TRUE(attempt(s, Kind::Address, "198.51.100.1", later));
    EXPECT_LT(count_attempt_rows(location_).value_or(1000), 103);
    ASSERT_TRUE(attempt(s, Kind::Address, "198.51.100.1", later + 1));
    EXPECT_EQ(count_attempt_rows(location_), 2 + 3);
    ASSERT_TRUE(attempt(s, Kind::Account, "erin", later));
    EXPECT_EQ(count_attempt_rows(location_), 2 + 1);
}

TEST_P(AccountStoreTest, AttemptsOutliveTheStoreAndAreSharedWithAnother) {
    ASSERT_TRUE(attempt(*store_, Kind::Account, "frank", kT0));
    store_.reset();
    store_ = open_store(location_, error_);
    ASSERT_TRUE(store_) << error_;
    auto other = open_store(location_, error_);
    ASSERT_TRUE(other) << error_;
    EXPECT_EQ(attempt(*store_, Kind::Account, "frank", kT0 + 1), (Seen{1, kT0, true}));
    EXPECT_EQ(attempt(*other, Kind::Account, "frank", kT0 + 2), (Seen{2, kT0 + 1, true}));
    EXPECT_EQ(other->clear_attempts(Kind::Account, "frank"), Status::Done);
    EXPECT_EQ(attempt(*store_, Kind::Account, "frank", kT0 + 3), (Seen{0, 0, true}));
}

TEST_P(AccountStoreTest, ConcurrentAttemptsNeverPassTheLimitTogether) {
    // Two stores, as two servers on the database; the count and the record
    // of each attempt must not be split by another one.
    auto other = open_store(location_, error_);
    ASSERT_TRUE(other) << error_;
    std::atomic<int> recorded{0}, refused{0}, failed{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 24; ++i) {
        AccountStore& target = i % 2 ? *other : *store_;
        threads.emplace_back([&, i] {
            const auto seen = attempt(target, Kind::Account, "guessed", kT0 + i, 5);
            if (!seen)
                ++failed;
            else if (seen->recorded)
                ++recorded;
            else
                ++refused;
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(recorded.load(), 5);
    EXPECT_EQ(refused.load(), 19);
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(count_attempt_rows(location_), 5);
}

TEST(SqliteAccountStore, UsesWriteAheadLogging) {
    TempDir dir;
    std::string error;
    auto store = open_store(dir.path() / "accounts.db", error);
    ASSERT_TRUE(store) << error;
    ASSERT_EQ(store->insert("carol", "h"), Status::Done);
    EXPECT_EQ(journal_mode(dir.path() / "accounts.db"), "wal");
}

TEST(SqliteAccountStore, FailsWithAReasonWhenTheFolderIsMissing) {
    TempDir dir;
    std::string error;
    EXPECT_FALSE(open_store(dir.path() / "missing" / "deeper" / "accounts.db", error));
    EXPECT_FALSE(error.empty());
}

mode_t permissions(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 07777;  // missing: never what a test expects
    return info.st_mode & 07777;
}

// Restores the process's umask when the test ends.
class UmaskScope {
  public:
    explicit UmaskScope(mode_t mask) : previous_(::umask(mask)) {}
    ~UmaskScope() { ::umask(previous_); }

  private:
    mode_t previous_;
};

TEST(SqliteAccountStore, KeepsItsFilesPrivateWhateverTheUmask) {
    TempDir dir;
    const auto folder = dir.path() / "made by the store";
    const auto path = folder / "accounts.db";
    std::string error;
    {
        const UmaskScope open_umask(0);
        const auto store = open_store(path, error);
        ASSERT_TRUE(store) << error;
        ASSERT_EQ(store->insert("someone", "hash"), Status::Done);
        EXPECT_EQ(permissions(folder), 0700u);
        for (const char* suffix : {"", "-wal", "-shm"})
            EXPECT_EQ(permissions(path.string() + suffix), 0600u) << suffix;
    }
}

TEST(SqliteAccountStore, MakesAnExistingReadableDatabasePrivate) {
    TempDir dir;
    const auto path = dir.path() / "accounts.db";
    std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
    std::string error;
    ASSERT_TRUE(open_store(path, error)) << error;
    std::filesystem::permissions(path, std::filesystem::perms(0644));
    const auto store = open_store(path, error);
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(permissions(path), 0600u);
    EXPECT_EQ(permissions(dir.path()), 0755u) << "a folder the store did not make is left alone";
}

TEST(SqliteAccountStore, ADatabaseFromBeforeThrottlingGainsItsTableAndKeepsItsAccounts) {
    TempDir dir;
    const auto path = dir.path() / "accounts.db";
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        const char* old_schema =
            "PRAGMA journal_mode = WAL;"
            "CREATE TABLE accounts (id INTEGER PRIMARY KEY,"
            " username TEXT NOT NULL UNIQUE COLLATE NOCASE, password_hash TEXT NOT NULL);"
            "INSERT INTO accounts (username, password_hash) VALUES ('Old Timer', 'old-hash');";
        EXPECT_EQ(sqlite3_exec(db, old_schema, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    std::string error;
    const auto store = open_store(path, error);
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(store->find("old timer").account.password_hash, "old-hash");
    EXPECT_EQ(attempt(*store, Kind::Account, "old timer", kT0), (Seen{0, 0, true}));
    EXPECT_EQ(attempt(*store, Kind::Account, "old timer", kT0 + 1), (Seen{1, kT0, true}));
}

class PostgresAccountStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string log;
        cluster_ = test_postgres_cluster(&log);
        ASSERT_TRUE(cluster_) << log;
        const auto uri = cluster_->create_database();
        ASSERT_TRUE(uri);
        uri_ = *uri;
    }

    PostgresCluster* cluster_ = nullptr;
    std::string uri_;
    std::string error_;
};

TEST_F(PostgresAccountStoreTest, RecordsItsSchemaVersionAndRefusesANewerOne) {
    ASSERT_TRUE(open_store(uri_, error_)) << error_;
    const auto version = pg_query(uri_, "SELECT version FROM zelquin_schema_version");
    ASSERT_TRUE(version);
    ASSERT_EQ(version->size(), 1u);
    EXPECT_EQ(version->at(0).at(0), "2");

    // Written by a later server that this one does not understand.
    ASSERT_TRUE(pg_query(uri_, "UPDATE zelquin_schema_version SET version = version + 1"));
    EXPECT_FALSE(open_store(uri_, error_));
    EXPECT_NE(error_.find("newer"), std::string::npos) << error_;
}

TEST_F(PostgresAccountStoreTest, MigratesADatabaseFromBeforeThrottlingAndKeepsItsAccounts) {
    // Version 1, as the first release of the PostgreSQL store left it.
    for (const char* sql :
         {"CREATE TABLE zelquin_schema_version (only_row boolean PRIMARY KEY DEFAULT true"
          " CHECK (only_row), version integer NOT NULL)",
          "INSERT INTO zelquin_schema_version (version) VALUES (1)",
          "CREATE TABLE accounts (id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
          " username text NOT NULL, password_hash text NOT NULL)",
          "CREATE UNIQUE INDEX accounts_username_nocase ON accounts"
          " (lower(username COLLATE \"C\"))",
          "INSERT INTO accounts (username, password_hash) VALUES ('Old Timer', 'old-hash')"})
        ASSERT_TRUE(pg_query(uri_, sql)) << sql;
    const auto store = open_store(uri_, error_);
    ASSERT_TRUE(store) << error_;
    EXPECT_EQ(pg_query(uri_, "SELECT version FROM zelquin_schema_version"), (PgRows{{"2"}}));
    EXPECT_EQ(store->find("OLD TIMER").account.password_hash, "old-hash");
    EXPECT_EQ(store->insert("old timer", "h"), Status::Taken);
    EXPECT_EQ(attempt(*store, Kind::Address, "192.0.2.1", kT0), (Seen{0, 0, true}));
    EXPECT_EQ(attempt(*store, Kind::Address, "192.0.2.1", kT0 + 1), (Seen{1, kT0, true}));
}

TEST_F(PostgresAccountStoreTest, ServersStartingTogetherOnAnEmptyDatabaseAllSucceed) {
    std::vector<std::unique_ptr<AccountStore>> stores(6);
    std::vector<std::string> errors(stores.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < stores.size(); ++i)
        threads.emplace_back([&, i] { stores[i] = open_store(uri_, errors[i]); });
    for (auto& thread : threads) thread.join();
    for (std::size_t i = 0; i < stores.size(); ++i) EXPECT_TRUE(stores[i]) << errors[i];
}

TEST_F(PostgresAccountStoreTest, RefusesAPasswordInTheUriWithoutRepeatingIt) {
    const std::string uri =
        "postgresql://zelquin:s3cr3t-w0rd@127.0.0.1:" + std::to_string(cluster_->port()) +
        "/postgres";
    EXPECT_FALSE(open_store(uri, error_));
    EXPECT_NE(error_.find("password"), std::string::npos) << error_;
    EXPECT_EQ(error_.find("s3cr3t-w0rd"), std::string::npos) << error_;
}

TEST_F(PostgresAccountStoreTest, AnUnreachableDatabaseFailsToOpenWithAReason) {
    // The cluster's port with a database that does not exist, and a closed port.
    EXPECT_FALSE(open_store(cluster_->uri("no_such_database"), error_));
    EXPECT_NE(error_.find("no_such_database"), std::string::npos) << error_;
    EXPECT_FALSE(open_store("postgresql://zelquin@127.0.0.1:1/postgres", error_));
    EXPECT_FALSE(error_.empty());
}

// Ends with the cluster running again, for the tests after it.
TEST_F(PostgresAccountStoreTest, FailsWhileTheDatabaseIsDownAndReconnectsAfterwards) {
    auto store = open_store(uri_, error_);
    ASSERT_TRUE(store) << error_;
    ASSERT_EQ(store->insert("before", "h1"), Status::Done);

    for (const auto mode : {PostgresCluster::StopMode::Fast, PostgresCluster::StopMode::Crash}) {
        ASSERT_TRUE(cluster_->stop(mode));
        EXPECT_EQ(store->find_name("before"), Status::Failed);
        EXPECT_EQ(store->insert("while down", "h2"), Status::Failed);
        EXPECT_EQ(store->find("before").status, Status::Failed);
        EXPECT_FALSE(attempt(*store, Kind::Account, "before", kT0));
        EXPECT_EQ(store->clear_attempts(Kind::Account, "before"), Status::Failed);
        ASSERT_TRUE(cluster_->restart()) << cluster_->server_log();

        // The pooled connections died with the old server: they are noticed
        // and replaced before use, so the first request already succeeds.
        EXPECT_EQ(store->find_name("BEFORE"), Status::Done);
        EXPECT_EQ(store->find_name("while down"), Status::Missing);
        EXPECT_EQ(attempt(*store, Kind::Account, "before", kT0), (Seen{0, 0, true}));
        EXPECT_EQ(store->clear_attempts(Kind::Account, "before"), Status::Done);
    }
    EXPECT_EQ(store->insert("after", "h3"), Status::Done);
}

}  // namespace

}  // namespace server::store
