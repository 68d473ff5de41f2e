/*
 * Counts, admits and records throttle attempts in SQLite. sqlite_try_attempt passes the count for
 * a key's window to admit and, if admitted, adds a row and removes some expired ones, all in one
 * transaction. Nothing here locks the connection: the caller must have it to itself and outside a
 * transaction, since BEGIN cannot nest. The tables must be created first.
 */
#include "server/store/sqlite/sqlite_attempts.hpp"

#include "server/store/sqlite/sqlite_statement.hpp"

namespace server::store::sqlite {

namespace {

// The first index serves the count for one key; the second lets the clean-up find old rows of a
// kind whatever their key.
constexpr const char* kAttemptTables = R"sql(
CREATE TABLE IF NOT EXISTS throttle_attempts (
    kind INTEGER NOT NULL,
    key TEXT NOT NULL,
    at_ms INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS throttle_attempts_by_key ON throttle_attempts (kind, key, at_ms);
CREATE INDEX IF NOT EXISTS throttle_attempts_by_age ON throttle_attempts (kind, at_ms);
)sql";

// Old rows dropped per recorded attempt: more than one, so forgetting always
// keeps ahead of recording, and few, so no request pays for a long sweep.
constexpr std::int64_t kForgetBatch = 64;

using Status = AccountStore::Status;

std::int64_t kind_value(AccountStore::AttemptKind kind) {
    return static_cast<std::int64_t>(kind);
}

bool exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The window includes its start and has no upper bound. With start_ms 1000 and rows at 900, 1000
// and 1500, count is 2 and latest_ms 1500; with no rows both are 0.
bool count_attempts(sqlite3* db, const AccountStore::AttemptWindow& window,
                    AccountStore::Attempts& attempts) {
    SqliteStatement stmt(db,
                         "SELECT count(*), coalesce(max(at_ms), 0) FROM throttle_attempts"
                         " WHERE kind = ?1 AND key = ?2 AND at_ms >= ?3");
    if (!stmt.ok() || !stmt.bind(1, kind_value(window.kind)) || !stmt.bind(2, window.key) ||
        !stmt.bind(3, window.start_ms) || stmt.step() != SQLITE_ROW)
        return false;
    attempts.count = sqlite3_column_int64(stmt.get(), 0);
    attempts.latest_ms = sqlite3_column_int64(stmt.get(), 1);
    return true;
}

bool record_attempt(sqlite3* db, const AccountStore::AttemptWindow& window) {
    SqliteStatement insert(db,
                           "INSERT INTO throttle_attempts (kind, key, at_ms) VALUES (?1, ?2, ?3)");
    if (!insert.ok() || !insert.bind(1, kind_value(window.kind)) || !insert.bind(2, window.key) ||
        !insert.bind(3, window.now_ms) || insert.step() != SQLITE_DONE)
        return false;
    // Sweeps expired rows of this kind for all keys, so keys that never return are forgotten too.
    // The strict < complements the count's >=, sparing the rows just counted. With 100 expired
    // rows, one attempt removes 64 and the next 36. The limit sits in a subquery because a plain
    // DELETE takes LIMIT only in specially built SQLite libraries.
    SqliteStatement forget(db,
                           "DELETE FROM throttle_attempts WHERE rowid IN (SELECT rowid FROM"
                           " throttle_attempts WHERE kind = ?1 AND at_ms < ?2 LIMIT ?3)");
    return forget.ok() && forget.bind(1, kind_value(window.kind)) &&
           forget.bind(2, window.start_ms) && forget.bind(3, kForgetBatch) &&
           forget.step() == SQLITE_DONE;
}

}  // namespace

bool create_sqlite_attempt_tables(sqlite3* db, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db, kAttemptTables, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return false;
}

AccountStore::AttemptCheck sqlite_try_attempt(
    sqlite3* db, const AccountStore::AttemptWindow& window,
    const std::function<bool(const AccountStore::Attempts&)>& admit) {
    AccountStore::AttemptCheck check;
    // IMMEDIATE takes the write lock before the count: no other connection
    // can record between the count and this attempt.
    if (!exec(db, "BEGIN IMMEDIATE")) return check;
    if (count_attempts(db, window, check.before)) {
        check.recorded = admit(check.before);
        // A refusal adds no row but still commits, giving Done with recorded false. Done therefore
        // means that the check ran, not that the attempt was admitted.
        if (!check.recorded || record_attempt(db, window)) {
            if (exec(db, "COMMIT")) {
                check.status = Status::Done;
                return check;
            }
        }
    }
    // Reached when the count, the record or the commit failed. The transaction must end here, or
    // the next BEGIN on this connection would fail.
    exec(db, "ROLLBACK");
    // The rollback undid any insert, so an earlier yes from admit no longer holds. before may
    // already be filled in, so callers must go by status.
    check.recorded = false;
    return check;
}

Status sqlite_clear_attempts(sqlite3* db, AccountStore::AttemptKind kind, std::string_view key) {
    // Runs as a transaction of its own. Deleting no rows is still Done, so clearing a key without
    // attempts succeeds.
    SqliteStatement stmt(db, "DELETE FROM throttle_attempts WHERE kind = ?1 AND key = ?2");
    if (!stmt.ok() || !stmt.bind(1, kind_value(kind)) || !stmt.bind(2, key) ||
        stmt.step() != SQLITE_DONE)
        return Status::Failed;
    return Status::Done;
}

}  // namespace server::store::sqlite
