#pragma once
// The accounts database: SQLite in WAL mode, one row per account with its
// user name (unique, compared without regard to ASCII case) and the Argon2id
// hash of its password. Every statement is parameterised. One connection,
// used by one thread at a time.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;

class AccountStore {
  public:
    // Opens or creates the database; nothing, with `error` set, on failure.
    static std::unique_ptr<AccountStore> open(const std::string& path, std::string& error);
    ~AccountStore();
    AccountStore(const AccountStore&) = delete;
    AccountStore& operator=(const AccountStore&) = delete;

    enum class Status { Done, Taken, Missing, Stale, Failed };

    struct Account {
        std::int64_t id = 0;
        std::string password_hash;
    };
    struct Lookup {
        Status status = Status::Failed;  // Done, Missing or Failed
        Account account;
    };

    // Whether a name is in use, in any case; Done, Missing or Failed.
    Status find_name(std::string_view username);
    // Done, or Taken when the name is in use in any case.
    Status insert(std::string_view username, std::string_view password_hash);
    Lookup find(std::string_view username);
    // Replaces the hash only while it still is `expected_hash`: Done, or Stale
    // when another change came first.
    Status replace_hash(std::int64_t id, std::string_view expected_hash, std::string_view new_hash);

  private:
    explicit AccountStore(sqlite3* db) : db_(db) {}

    std::mutex mutex_;
    sqlite3* db_;
};
