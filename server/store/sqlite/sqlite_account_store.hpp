#pragma once
// The embedded accounts database: a SQLite file in WAL mode. The user name
// column compares with NOCASE (ASCII letters only); every statement is
// parameterised. Reads run on read-only connections of their own and never
// wait behind a write. Writes (the throttle's records included) share one
// connection and wait only briefly, for it and for the database's write lock
// (another process may hold it): a store that stays busy fails the write,
// and the player is asked to try again, instead of every request stalling
// behind it.
#include <chrono>
#include <memory>
#include <string>

#include "server/store/account_store.hpp"
#include "server/store/sqlite/sqlite_reader_pool.hpp"
#include "server/store/sqlite/timed_mutex.hpp"

struct sqlite3;

namespace server::store::sqlite {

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

    // The most a write waits for the write connection, and again for the
    // database's write lock.
    static constexpr std::chrono::milliseconds WRITE_WAIT{1000};

  private:
    SqliteAccountStore(sqlite3* db, const std::string& path) : db_(db), readers_(path) {}

    // The write connection; one writer at a time.
    TimedMutex mutex_;
    sqlite3* db_;
    SqliteReaderPool readers_;
};

}  // namespace server::store::sqlite
