#include "server/account_store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/account_db.hpp"
#include "support/postgres_cluster.hpp"
#include "support/temp_dir.hpp"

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
        store_ = AccountStore::open(location_, error_);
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
    store_ = AccountStore::open(location_, error_);
    ASSERT_TRUE(store_) << error_;
    EXPECT_EQ(store_->find_name("CAROL"), Status::Done);
    EXPECT_EQ(store_->insert("Carol", "h"), Status::Taken);
}

TEST_P(AccountStoreTest, ASecondStoreOnTheSameDatabaseSeesEveryNameAtOnce) {
    // As a second server process on the same database would.
    auto other = AccountStore::open(location_, error_);
    ASSERT_TRUE(other) << error_;
    ASSERT_EQ(store_->insert("Dave Jones", "h1"), Status::Done);
    EXPECT_EQ(other->find_name("dave jones"), Status::Done);
    EXPECT_EQ(other->insert("DAVE JONES", "h2"), Status::Taken);
    ASSERT_EQ(other->insert("erin", "h3"), Status::Done);
    EXPECT_EQ(store_->find("ERIN").account.password_hash, "h3");
}

TEST_P(AccountStoreTest, OneOfManyRacingInsertsOfANameWins) {
    auto other = AccountStore::open(location_, error_);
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

TEST(SqliteAccountStore, UsesWriteAheadLogging) {
    TempDir dir;
    std::string error;
    auto store = AccountStore::open(dir.path() / "accounts.db", error);
    ASSERT_TRUE(store) << error;
    ASSERT_EQ(store->insert("carol", "h"), Status::Done);
    EXPECT_EQ(journal_mode(dir.path() / "accounts.db"), "wal");
}

TEST(SqliteAccountStore, FailsWithAReasonWhenTheFolderIsMissing) {
    TempDir dir;
    std::string error;
    EXPECT_FALSE(AccountStore::open(dir.path() / "missing" / "deeper" / "accounts.db", error));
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
        const auto store = AccountStore::open(path, error);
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
    ASSERT_TRUE(AccountStore::open(path, error)) << error;
    std::filesystem::permissions(path, std::filesystem::perms(0644));
    const auto store = AccountStore::open(path, error);
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(permissions(path), 0600u);
    EXPECT_EQ(permissions(dir.path()), 0755u) << "a folder the store did not make is left alone";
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
    ASSERT_TRUE(AccountStore::open(uri_, error_)) << error_;
    const auto version = pg_query(uri_, "SELECT version FROM zelquin_schema_version");
    ASSERT_TRUE(version);
    ASSERT_EQ(version->size(), 1u);
    EXPECT_EQ(version->at(0).at(0), "1");

    // Written by a later server that this one does not understand.
    ASSERT_TRUE(pg_query(uri_, "UPDATE zelquin_schema_version SET version = version + 1"));
    EXPECT_FALSE(AccountStore::open(uri_, error_));
    EXPECT_NE(error_.find("newer"), std::string::npos) << error_;
}

TEST_F(PostgresAccountStoreTest, ServersStartingTogetherOnAnEmptyDatabaseAllSucceed) {
    std::vector<std::unique_ptr<AccountStore>> stores(6);
    std::vector<std::string> errors(stores.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < stores.size(); ++i)
        threads.emplace_back([&, i] { stores[i] = AccountStore::open(uri_, errors[i]); });
    for (auto& thread : threads) thread.join();
    for (std::size_t i = 0; i < stores.size(); ++i) EXPECT_TRUE(stores[i]) << errors[i];
}

TEST_F(PostgresAccountStoreTest, RefusesAPasswordInTheUriWithoutRepeatingIt) {
    const std::string uri =
        "postgresql://zelquin:s3cr3t-w0rd@127.0.0.1:" + std::to_string(cluster_->port()) +
        "/postgres";
    EXPECT_FALSE(AccountStore::open(uri, error_));
    EXPECT_NE(error_.find("password"), std::string::npos) << error_;
    EXPECT_EQ(error_.find("s3cr3t-w0rd"), std::string::npos) << error_;
}

TEST_F(PostgresAccountStoreTest, AnUnreachableDatabaseFailsToOpenWithAReason) {
    // The cluster's port with a database that does not exist, and a closed port.
    EXPECT_FALSE(AccountStore::open(cluster_->uri("no_such_database"), error_));
    EXPECT_NE(error_.find("no_such_database"), std::string::npos) << error_;
    EXPECT_FALSE(AccountStore::open("postgresql://zelquin@127.0.0.1:1/postgres", error_));
    EXPECT_FALSE(error_.empty());
}

// Ends with the cluster running again, for the tests after it.
TEST_F(PostgresAccountStoreTest, FailsWhileTheDatabaseIsDownAndReconnectsAfterwards) {
    auto store = AccountStore::open(uri_, error_);
    ASSERT_TRUE(store) << error_;
    ASSERT_EQ(store->insert("before", "h1"), Status::Done);

    for (const auto mode : {PostgresCluster::StopMode::Fast, PostgresCluster::StopMode::Crash}) {
        ASSERT_TRUE(cluster_->stop(mode));
        EXPECT_EQ(store->find_name("before"), Status::Failed);
        EXPECT_EQ(store->insert("while down", "h2"), Status::Failed);
        EXPECT_EQ(store->find("before").status, Status::Failed);
        ASSERT_TRUE(cluster_->restart()) << cluster_->server_log();

        // The pooled connections died with the old server: they are noticed
        // and replaced before use, so the first request already succeeds.
        EXPECT_EQ(store->find_name("BEFORE"), Status::Done);
        EXPECT_EQ(store->find_name("while down"), Status::Missing);
    }
    EXPECT_EQ(store->insert("after", "h3"), Status::Done);
}

}  // namespace
