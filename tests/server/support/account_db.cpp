#include "support/account_db.hpp"

#include <sqlite3.h>

#include "server/account_store.hpp"
#include "support/postgres_cluster.hpp"

namespace {

struct Db {
    sqlite3* handle = nullptr;
    explicit Db(const std::filesystem::path& path) {
        if (sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(handle);
            handle = nullptr;
        }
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
        duplicate |= !accounts.emplace(name ? name : "", hash ? hash : "").second;
    }
    sqlite3_finalize(stmt);
    if (result != SQLITE_DONE || duplicate) return std::nullopt;
    return accounts;
}

std::optional<std::map<std::string, std::string>> read_accounts_at(const std::string& location) {
    if (!is_postgresql_location(location)) return read_accounts(location);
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
    sqlite3_finalize(stmt);
    return mode;
}
