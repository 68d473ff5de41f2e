#pragma once
// The embedded accounts database: a SQLite file in WAL mode. The user name
// column compares with NOCASE (ASCII letters only); every statement is
// parameterised. One connection, used by one thread at a time.
#include <memory>
#include <mutex>
#include <string>

#include "server/account_store.hpp"

struct sqlite3;

class SqliteAccountStore final : public AccountStore {
  public:
    // Opens or creates the database file; nothing, with `error` set, on failure.
    static std::unique_ptr<SqliteAccountStore> open(const std::string& path, std::string& error);
    ~SqliteAccountStore() override;

    Status find_name(std::string_view username) override;
    Status insert(std::string_view username, std::string_view password_hash) override;
    Lookup find(std::string_view username) override;
    Status replace_hash(std::int64_t id, std::string_view expected_hash,
                        std::string_view new_hash) override;
    AttemptCheck try_attempt(const AttemptWindow& window,
                             const std::function<bool(const Attempts&)>& admit) override;
    Status clear_attempts(AttemptKind kind, std::string_view key) override;

  private:
    explicit SqliteAccountStore(sqlite3* db) : db_(db) {}

    std::mutex mutex_;
    sqlite3* db_;
};
