#include "server/account_store.hpp"

#include <gtest/gtest.h>

#include "support/account_db.hpp"
#include "support/temp_dir.hpp"

namespace {

using Status = AccountStore::Status;

class AccountStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        store_ = AccountStore::open(path_, error_);
        ASSERT_TRUE(store_) << error_;
    }

    TempDir dir_;
    std::filesystem::path path_ = dir_.path() / "accounts.db";
    std::string error_;
    std::unique_ptr<AccountStore> store_;
};

TEST_F(AccountStoreTest, NamesAreUniqueWithoutRegardToCase) {
    EXPECT_EQ(store_->insert("Alice Smith", "hash-1"), Status::Done);
    EXPECT_EQ(store_->insert("ALICE SMITH", "hash-2"), Status::Taken);
    EXPECT_EQ(store_->insert("alice smith", "hash-3"), Status::Taken);
    EXPECT_EQ(store_->find_name("aLiCe SmItH"), Status::Done);
    EXPECT_EQ(store_->find_name("Alice Smit"), Status::Missing);

    const auto found = store_->find("alice SMITH");
    ASSERT_EQ(found.status, Status::Done);
    EXPECT_EQ(found.account.password_hash, "hash-1");
    // The name is kept as it was first written.
    const auto accounts = read_accounts(path_);
    ASSERT_TRUE(accounts);
    EXPECT_EQ(*accounts, (std::map<std::string, std::string>{{"Alice Smith", "hash-1"}}));
}

TEST_F(AccountStoreTest, TextIsBoundNotSpliced) {
    const std::string name = "x'); DROP TABLE accounts; --";
    EXPECT_EQ(store_->insert(name, "it's \"quoted\""), Status::Done);
    const auto found = store_->find(name);
    ASSERT_EQ(found.status, Status::Done);
    EXPECT_EQ(found.account.password_hash, "it's \"quoted\"");
    EXPECT_EQ(store_->find("x").status, Status::Missing);
    const auto accounts = read_accounts(path_);
    ASSERT_TRUE(accounts);
    EXPECT_EQ(accounts->size(), 1u);
}

TEST_F(AccountStoreTest, ReplacesAHashOnlyWhileItIsUnchanged) {
    ASSERT_EQ(store_->insert("bob1", "first"), Status::Done);
    const auto found = store_->find("bob1");
    ASSERT_EQ(found.status, Status::Done);
    EXPECT_EQ(store_->replace_hash(found.account.id, "first", "second"), Status::Done);
    // A change decided on the old hash lost the race and must not overwrite.
    EXPECT_EQ(store_->replace_hash(found.account.id, "first", "third"), Status::Stale);
    EXPECT_EQ(store_->find("bob1").account.password_hash, "second");
}

TEST_F(AccountStoreTest, UsesWriteAheadLoggingAndKeepsAccountsWhenReopened) {
    ASSERT_EQ(store_->insert("carol", "h"), Status::Done);
    EXPECT_EQ(journal_mode(path_), "wal");
    store_.reset();
    store_ = AccountStore::open(path_, error_);
    ASSERT_TRUE(store_) << error_;
    EXPECT_EQ(store_->find_name("CAROL"), Status::Done);
    EXPECT_EQ(store_->insert("Carol", "h"), Status::Taken);
}

TEST(AccountStoreOpen, FailsWithAReasonWhenTheFolderIsMissing) {
    TempDir dir;
    std::string error;
    EXPECT_FALSE(AccountStore::open(dir.path() / "missing" / "accounts.db", error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
