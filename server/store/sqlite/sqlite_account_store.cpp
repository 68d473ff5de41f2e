/*
 * Keeps accounts and throttle attempts in one SQLite file. open prepares the file, the tables and
 * the journal mode on a single connection, which the new object then owns as its write connection.
 * Lookups borrow a connection from readers_, while changes hold mutex_ for as long as they use
 * db_. A write that cannot get the mutex within WRITE_WAIT gives up without touching the database.
 */
#include "server/store/sqlite/sqlite_account_store.hpp"

#include <sqlite3.h>

#include <mutex>

#include "server/store/sqlite/private_files.hpp"
#include "server/store/sqlite/sqlite_attempts.hpp"
#include "server/store/sqlite/sqlite_statement.hpp"

namespace server::store::sqlite {

namespace {

// Runs at every open, so each statement must be harmless on an existing database. WAL mode is
// stored in the file, but synchronous belongs to the connection and has to be set each time. With
// UNIQUE under NOCASE, "Ann" and "ann" cannot both be inserted.
constexpr const char* kSchema = R"sql(
PRAGMA journal_mode = WAL;
PRAGMA synchronous = FULL;
CREATE TABLE IF NOT EXISTS accounts (
    id INTEGER PRIMARY KEY,
    username TEXT NOT NULL UNIQUE COLLATE NOCASE,
    password_hash TEXT NOT NULL
);
)sql";

}  // namespace

std::unique_ptr<SqliteAccountStore> SqliteAccountStore::open(const std::string& path,
                                                             std::string& error) {
    // Must come before SQLite opens the path: the file then already has mode 0600 when the first
    // data is written.
    if (!prepare_private_database(path, error)) return nullptr;
    sqlite3* db = nullptr;
    // NOMUTEX turns off SQLite's own locking of the connection, so after open every use of db_ has
    // to happen under mutex_.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        error = db ? sqlite3_errmsg(db) : "out of memory";
        // SQLite can hand back a handle even when opening fails, and it must still be closed,
        // after its message has been copied. Closing null does nothing.
        sqlite3_close(db);
        return nullptr;
    }
    // insert depends on this: without extended codes a duplicate name would come back as plain
    // SQLITE_CONSTRAINT and would not match SQLITE_CONSTRAINT_UNIQUE.
    sqlite3_extended_result_codes(db, 1);
    // At start-up a lock held elsewhere (the sqlite3 shell, a script) may be
    // waited out for longer than a request's write waits for it.
    sqlite3_busy_timeout(db, 5000);
    char* message = nullptr;
    if (sqlite3_exec(db, kSchema, nullptr, nullptr, &message) != SQLITE_OK) {
        error = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        sqlite3_close(db);
        return nullptr;
    }
    if (!create_sqlite_attempt_tables(db, error)) {
        sqlite3_close(db);
        return nullptr;
    }
    // Asking for WAL in the schema does not raise an error when SQLite keeps another journal mode,
    // so the mode in force is read back and compared.
    SqliteStatement mode(db, "PRAGMA journal_mode");
    const bool wal =
        mode.ok() && mode.step() == SQLITE_ROW &&
        sqlite3_stricmp(reinterpret_cast<const char*>(sqlite3_column_text(mode.get(), 0)), "wal") ==
            0;
    if (!wal) {
        error = "the database cannot use write-ahead logging";
        sqlite3_close(db);
        return nullptr;
    }
    // Replaces the 5-second start-up wait with WRITE_WAIT, 1 second. A write may spend that once
    // on mutex_ and again on the database lock, about 2 seconds in all.
    sqlite3_busy_timeout(db, static_cast<int>(WRITE_WAIT.count()));
    return std::unique_ptr<SqliteAccountStore>(new SqliteAccountStore(db, path));
}

SqliteAccountStore::~SqliteAccountStore() {
    // Closing the last connection checkpoints the WAL into the database file:
    // the write connection goes last, since a read-only one cannot.
    readers_.close();
    sqlite3_close(db_);
}

AccountStore::Status SqliteAccountStore::find_name(std::string_view username) {
    // Declared before the statement, so the statement is destroyed first and does not outlast the
    // loan of its connection.
    const auto reader = readers_.acquire();
    if (!reader.get()) return Status::Failed;
    SqliteStatement stmt(reader.get(), "SELECT 1 FROM accounts WHERE username = ?1");
    if (!stmt.ok() || !stmt.bind(1, username)) return Status::Failed;
    switch (stmt.step()) {
        case SQLITE_ROW:
            return Status::Done;
        case SQLITE_DONE:
            return Status::Missing;
        default:
            return Status::Failed;
    }
}

// The unique constraint decides whether a name is free, not an earlier find_name: of two inserts
// racing for one name, one gets Done and the other Taken. A database that stays locked ends in
// Failed.
AccountStore::Status SqliteAccountStore::insert(std::string_view username,
                                                std::string_view password_hash) {
    const std::unique_lock lock(mutex_, WRITE_WAIT);
    if (!lock.owns_lock()) return Status::Failed;
    SqliteStatement stmt(db_, "INSERT INTO accounts (username, password_hash) VALUES (?1, ?2)");
    if (!stmt.ok() || !stmt.bind(1, username) || !stmt.bind(2, password_hash))
        return Status::Failed;
    const int result = stmt.step();
    if (result == SQLITE_DONE) return Status::Done;
    if (result == SQLITE_CONSTRAINT_UNIQUE) return Status::Taken;
    return Status::Failed;
}

AccountStore::Lookup SqliteAccountStore::find(std::string_view username) {
    Lookup lookup;
    const auto reader = readers_.acquire();
    if (!reader.get()) return lookup;
    SqliteStatement stmt(reader.get(),
                         "SELECT id, password_hash FROM accounts WHERE username = ?1");
    if (!stmt.ok() || !stmt.bind(1, username)) return lookup;
    const int result = stmt.step();
    if (result == SQLITE_DONE) {
        lookup.status = Status::Missing;
    } else if (result == SQLITE_ROW) {
        const auto* hash = sqlite3_column_text(stmt.get(), 1);
        // The column is NOT NULL, so a null here means SQLite could not produce the text. The
        // lookup then keeps its initial status instead of reporting an account without a hash.
        if (!hash) return lookup;
        lookup.status = Status::Done;
        lookup.account.id = sqlite3_column_int64(stmt.get(), 0);
        lookup.account.password_hash = reinterpret_cast<const char*>(hash);
    }
    return lookup;
}

// Changes the hash only if it is still the one the caller read. If two requests both read hash A
// and the first stores B, the second finds no row with A and gets Stale, leaving B in place. An
// unknown id also gives Stale.
AccountStore::Status SqliteAccountStore::replace_hash(std::int64_t id,
                                                      std::string_view expected_hash,
                                                      std::string_view new_hash) {
    const std::unique_lock lock(mutex_, WRITE_WAIT);
    if (!lock.owns_lock()) return Status::Failed;
    SqliteStatement stmt(
        db_, "UPDATE accounts SET password_hash = ?1 WHERE id = ?2 AND password_hash = ?3");
    if (!stmt.ok() || !stmt.bind(1, new_hash) || !stmt.bind(2, id) || !stmt.bind(3, expected_hash))
        return Status::Failed;
    if (stmt.step() != SQLITE_DONE) return Status::Failed;
    // The change count belongs to the connection, so it has to be read before the mutex is
    // released and another write overwrites it.
    return sqlite3_changes(db_) == 1 ? Status::Done : Status::Stale;
}

AccountStore::AttemptCheck SqliteAccountStore::try_attempt(
    const AttemptWindow& window, const std::function<bool(const Attempts&)>& admit) {
    const std::unique_lock lock(mutex_, WRITE_WAIT);
    if (!lock.owns_lock()) return {};
    // admit is called with the mutex held and a write transaction open, so a slow one holds up the
    // other writers.
    return sqlite_try_attempt(db_, window, admit);
}

AccountStore::Status SqliteAccountStore::clear_attempts(AttemptKind kind, std::string_view key) {
    const std::unique_lock lock(mutex_, WRITE_WAIT);
    if (!lock.owns_lock()) return Status::Failed;
    return sqlite_clear_attempts(db_, kind, key);
}

}  // namespace server::store::sqlite
