#include "server/store/postgres/postgres_schema.hpp"

#include <array>
#include <charconv>

#include "server/store/postgres/postgres_connection.hpp"

namespace server::store::postgres {

namespace {

// Migration N brings a database from version N - 1 to N. Entries are only
// ever appended: a released step never changes.
//
// User names are unique without regard to ASCII letter case, exactly as the
// SQLite store's NOCASE collation compares them: lower() under the "C"
// collation folds A-Z only, whatever the database's locale, so "É" and "é"
// stay two names in both stores.
constexpr std::array<const char*, 2> kMigrations{
    R"sql(
CREATE TABLE accounts (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    username text NOT NULL,
    password_hash text NOT NULL
);
CREATE UNIQUE INDEX accounts_username_nocase ON accounts (lower(username COLLATE "C"));
)sql",
    // The throttling state: attempts per account name and per client address.
    R"sql(
CREATE TABLE throttle_attempts (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    kind smallint NOT NULL,
    key text NOT NULL,
    at_ms bigint NOT NULL
);
CREATE INDEX throttle_attempts_by_key ON throttle_attempts (kind, key, at_ms);
CREATE INDEX throttle_attempts_by_age ON throttle_attempts (kind, at_ms);
)sql",
};

// Any fixed number: the advisory lock that serialises migrations of servers
// that start together on an empty database.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(736950211)";

bool run(PGconn* connection, const char* sql, std::string& error) {
    // Simple query protocol: a migration step may hold several statements.
    const PgResult result(PQexec(connection, sql));
    if (pg_succeeded(result.get())) return true;
    error = pg_error_text(result.get());
    return false;
}

bool current_version(PGconn* connection, int& version, std::string& error) {
    const PgResult result(PQexec(connection, "SELECT version FROM zelquin_schema_version"));
    if (!pg_succeeded(result.get())) {
        error = pg_error_text(result.get());
        return false;
    }
    if (PQntuples(result.get()) == 0) {
        version = 0;
        return true;
    }
    const std::string_view text = PQgetvalue(result.get(), 0, 0);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), version);
    if (ec != std::errc{} || end != text.data() + text.size()) {
        error = "the schema version in the database is not a number";
        return false;
    }
    return true;
}

bool migrate_in_transaction(PGconn* connection, std::string& error) {
    if (!run(connection, kMigrationLock, error) ||
        !run(connection,
             "CREATE TABLE IF NOT EXISTS zelquin_schema_version ("
             " only_row boolean PRIMARY KEY DEFAULT true CHECK (only_row),"
             " version integer NOT NULL)",
             error))
        return false;
    int version = 0;
    if (!current_version(connection, version, error)) return false;
    if (version > postgres_schema_version()) {
        error = "the database's schema is version " + std::to_string(version) +
                ", newer than this server knows (" + std::to_string(postgres_schema_version()) +
                "): run a newer server";
        return false;
    }
    for (int step = version + 1; step <= postgres_schema_version(); ++step) {
        if (!run(connection, kMigrations[static_cast<std::size_t>(step - 1)], error)) return false;
    }
    if (version == postgres_schema_version()) return true;
    const PgResult stored(
        pg_exec(connection,
                "INSERT INTO zelquin_schema_version (version) VALUES ($1::int)"
                " ON CONFLICT (only_row) DO UPDATE SET version = EXCLUDED.version",
                PgParams().text(std::to_string(postgres_schema_version()))));
    if (!pg_succeeded(stored.get())) {
        error = pg_error_text(stored.get());
        return false;
    }
    return true;
}

}  // namespace

int postgres_schema_version() {
    return static_cast<int>(kMigrations.size());
}

bool migrate_postgres_schema(PGconn* connection, std::string& error) {
    if (!run(connection, "BEGIN", error)) return false;
    if (!migrate_in_transaction(connection, error)) {
        std::string ignored;
        run(connection, "ROLLBACK", ignored);
        return false;
    }
    return run(connection, "COMMIT", error);
}

}  // namespace server::store::postgres
