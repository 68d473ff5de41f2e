/*
 * Looks into the accounts and throttle_attempts tables directly, without going through a server.
 * The functions that take a location send a PostgreSQL one to pg_query and treat anything else as
 * the path of a SQLite file, opened through Db for the length of one call. Failures come back as
 * an empty optional, an empty string or false, so a test can tell an unreadable database from an
 * empty one.
 */
#include "support/account_db.hpp"

#include <sqlite3.h>

#include "server/store/open_store.hpp"
#include "support/postgres_cluster.hpp"

namespace server {

namespace {

// Owns one SQLite connection; handle is null when opening failed, and callers test that before
// use. Statements have to be finalized before this goes out of scope, as sqlite3_close refuses to
// close a connection that still has some.
struct Db {
    sqlite3* handle = nullptr;
    // Neither the default flags nor the read-write ones used below include SQLITE_OPEN_CREATE, so
    // a wrong path fails instead of making a new, empty database.
    explicit Db(const std::filesystem::path& path, int flags = SQLITE_OPEN_READONLY) {
        if (sqlite3_open_v2(path.c_str(), &handle, flags, nullptr) != SQLITE_OK) {
            // SQLite usually hands out a handle even when opening fails, and it must be closed all
            // the same.
            sqlite3_close(handle);
            handle = nullptr;
        }
        // A server may be writing at the same moment; wait up to 5 s for its lock rather than fail
        // at once.
        if (handle) sqlite3_busy_timeout(handle, 5000);
    }
    ~Db() { sqlite3_close(handle); }
};

}  // namespace

std::optional<std::map<std::string, std::string>> read_accounts(const std::filesystem::path& db) {
    Db connection(db);
    if (!connection.handle) return std::nullopt;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(connection.handle, "SELECT username, password_hash FROM accounts", -1,
                           &stmt, nullptr) != SQLITE_OK)
        return std::nullopt;
    std::map<std::string, std::string> accounts;
    int result;
    bool duplicate = false;
    while ((result = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        const auto* hash = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        // The map copies both texts, which SQLite keeps valid only until the next step. A NULL
        // column becomes an empty string, and a name seen twice is remembered as an error.
        duplicate |= !accounts.emplace(name ? name : "", hash ? hash : "").second;
    }
    sqlite3_finalize(stmt);
    // The loop also ends on an error, so anything but SQLITE_DONE means the map may be partial and
    // is withheld. An empty table gives an empty map, not nothing.
    if (result != SQLITE_DONE || duplicate) return std::nullopt;
    return accounts;
}

std::optional<std::map<std::string, std::string>> read_accounts_at(const std::string& location) {
    if (!store::is_postgresql_location(location)) return read_accounts(location);
    const auto rows = pg_query(location, "SELECT username, password_hash FROM accounts");
    if (!rows) return std::nullopt;
    std::map<std::string, std::string> accounts;
    for (const auto& row : *rows)
        if (!accounts.emplace(row.at(0), row.at(1)).second) return std::nullopt;
    return accounts;
}

std::string journal_mode(const std::filesystem::path& db) {
    Db connection(db);
    if (!connection.handle) return {};
    sqlite3_stmt* stmt = nullptr;
    std::string mode;
    if (sqlite3_prepare_v2(connection.handle, "PRAGMA journal_mode", -1, &stmt, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        if (const auto* text = sqlite3_column_text(stmt, 0))
            mode = reinterpret_cast<const char*>(text);
    }
    // Also reached when preparing failed; finalizing a null statement does nothing.
    sqlite3_finalize(stmt);
    return mode;
}

std::optional<long> count_attempt_rows(const std::string& location) {
    constexpr const char* sql = "SELECT count(*) FROM throttle_attempts";
    if (store::is_postgresql_location(location)) {
        const auto rows = pg_query(location, sql);
        if (!rows || rows->size() != 1) return std::nullopt;
        return std::stol(rows->at(0).at(0));
    }
    Db connection(location);
    sqlite3_stmt* stmt = nullptr;
    std::optional<long> count;
    if (connection.handle &&
        sqlite3_prepare_v2(connection.handle, sql, -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        count = static_cast<long>(sqlite3_column_int64(stmt, 0));
    sqlite3_finalize(stmt);
    return count;
}

// True means that the statement ran, even if there were no rows to move.
bool age_attempts(const std::string& location, long ms) {
    const std::string sql = "UPDATE throttle_attempts SET at_ms = at_ms - " + std::to_string(ms);
    if (store::is_postgresql_location(location)) return pg_query(location, sql).has_value();
    Db connection(location, SQLITE_OPEN_READWRITE);
    return connection.handle &&
           sqlite3_exec(connection.handle, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace server
