#include "server/store/sqlite/sqlite_schema.hpp"

#include <array>

#include "server/store/sqlite/sqlite_attempts.hpp"
#include "server/store/sqlite/sqlite_statement.hpp"

namespace server::store::sqlite {

namespace {

// Outside any transaction: the journal mode cannot change inside one.
constexpr const char* kPragmas = R"sql(
PRAGMA journal_mode = WAL;
PRAGMA synchronous = FULL;
)sql";

// The tables as the first release made them (user_version 0).
constexpr const char* kBaseTables = R"sql(
CREATE TABLE IF NOT EXISTS accounts (
    id INTEGER PRIMARY KEY,
    username TEXT NOT NULL UNIQUE COLLATE NOCASE,
    password_hash TEXT NOT NULL
);
)sql";

// Migration N brings a file from version N - 1 to N. Entries are only ever
// appended: a released step never changes.
constexpr std::array<const char*, 1> kMigrations{
    // When an account was created and its password last set; accounts from
    // before keep NULL there ("unknown").
    R"sql(
ALTER TABLE accounts ADD COLUMN created_ms INTEGER;
ALTER TABLE accounts ADD COLUMN password_changed_ms INTEGER;
)sql",
};

bool run(sqlite3* db, const char* sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return false;
}

bool current_version(sqlite3* db, int& version, std::string& error) {
    SqliteStatement stmt(db, "PRAGMA user_version");
    if (!stmt.ok() || stmt.step() != SQLITE_ROW) {
        error = sqlite3_errmsg(db);
        return false;
    }
    version = sqlite3_column_int(stmt.get(), 0);
    return true;
}

bool migrate_in_transaction(sqlite3* db, std::string& error) {
    if (!run(db, kBaseTables, error) || !create_sqlite_attempt_tables(db, error)) return false;
    int version = 0;
    if (!current_version(db, version, error)) return false;
    if (version > sqlite_schema_version()) {
        error = "the database's schema is version " + std::to_string(version) +
                ", newer than this server knows (" + std::to_string(sqlite_schema_version()) +
                "): run a newer server";
        return false;
    }
    if (version < 0) {
        error = "the database's schema version is not one of this server's";
        return false;
    }
    for (int step = version + 1; step <= sqlite_schema_version(); ++step)
        if (!run(db, kMigrations[static_cast<std::size_t>(step - 1)], error)) return false;
    // A pragma takes no bound parameters; the number is this program's own.
    const std::string set_version =
        "PRAGMA user_version = " + std::to_string(sqlite_schema_version());
    return version == sqlite_schema_version() || run(db, set_version.c_str(), error);
}

}  // namespace

int sqlite_schema_version() {
    return static_cast<int>(kMigrations.size());
}

bool prepare_sqlite_schema(sqlite3* db, std::string& error) {
    if (!run(db, kPragmas, error)) return false;
    // IMMEDIATE: the write lock first, so that a second process opening the
    // file at the same moment waits and then finds it migrated.
    if (!run(db, "BEGIN IMMEDIATE", error)) return false;
    if (!migrate_in_transaction(db, error)) {
        std::string ignored;
        run(db, "ROLLBACK", ignored);
        return false;
    }
    return run(db, "COMMIT", error);
}

}  // namespace server::store::sqlite
