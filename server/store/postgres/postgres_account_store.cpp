#include "server/store/postgres/postgres_account_store.hpp"

#include <charconv>
#include <optional>
#include <vector>

#include "server/store/postgres/postgres_attempts.hpp"
#include "server/store/postgres/postgres_schema.hpp"

namespace server::store::postgres {

namespace {

// Database work is a millisecond or two per request against a hundred or more
// of hashing, so a few connections keep up with every hashing slot; more
// would only take connections from the other servers on the same database.
constexpr std::size_t kConnections = 4;

// The name comparison that the unique index enforces (see the schema).
constexpr const char* kSameName = "lower(username COLLATE \"C\") = lower($1 COLLATE \"C\")";

std::string with_same_name(const char* head) {
    return std::string(head) + " WHERE " + kSameName;
}

bool parse_int64(std::string_view text, std::int64_t& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc{} && end == text.data() + text.size();
}

std::optional<std::int64_t> optional_int64(const PGresult* result, int row, int column, bool& ok) {
    if (PQgetisnull(result, row, column)) return std::nullopt;
    std::int64_t value = 0;
    ok = ok && parse_int64(PQgetvalue(result, row, column), value);
    return value;
}

// Columns username, created_ms, password_changed_ms of every row; false when
// a time is not a number.
bool read_records(const PGresult* result, std::vector<AccountStore::AccountRecord>& records) {
    bool ok = true;
    for (int row = 0; row < PQntuples(result); ++row) {
        AccountStore::AccountRecord record;
        record.username = PQgetvalue(result, row, 0);
        record.created_ms = optional_int64(result, row, 1, ok);
        record.password_changed_ms = optional_int64(result, row, 2, ok);
        records.push_back(std::move(record));
    }
    return ok;
}

constexpr const char* kRecordColumns =
    "SELECT username, created_ms, password_changed_ms FROM accounts";

bool run(PGconn* connection, const char* sql) {
    return pg_succeeded(pg_exec(connection, sql).get());
}

}  // namespace

PostgresAccountStore::PostgresAccountStore(const std::string& uri) : pool_(uri, kConnections) {}

std::unique_ptr<PostgresAccountStore> PostgresAccountStore::open(const std::string& uri,
                                                                 std::string& error) {
    if (auto problem = pg_uri_secret_problem(uri)) {
        error = *problem;
        return nullptr;
    }
    std::unique_ptr<PostgresAccountStore> store(new PostgresAccountStore(uri));
    const auto lease = store->pool_.acquire(error);
    if (!lease || !migrate_postgres_schema(lease.get(), error)) return nullptr;
    return store;
}

AccountStore::Status PostgresAccountStore::find_name(std::string_view username) {
    std::string error;
    const auto lease = pool_.acquire(error);
    if (!lease) return Status::Failed;
    static const std::string sql = with_same_name("SELECT 1 FROM accounts");
    const PgResult result = pg_exec(lease.get(), sql.c_str(), PgParams().text(username));
    if (!pg_succeeded(result.get())) return Status::Failed;
    return PQntuples(result.get()) > 0 ? Status::Done : Status::Missing;
}

AccountStore::Status PostgresAccountStore::insert(std::string_view username,
                                                  std::string_view password_hash) {
    std::string error;
    const auto lease = pool_.acquire(error);
    if (!lease) return Status::Failed;
    // A single statement outside a transaction block commits before libpq
    // returns its result.
    const PgResult result =
        pg_exec(lease.get(),
                "INSERT INTO accounts (username, password_hash, created_ms, password_changed_ms)"
                " VALUES ($1, $2, $3, $3)",
                PgParams().text(username).text(password_hash).bigint(account_time_now_ms()));
    if (pg_succeeded(result.get())) return Status::Done;
    return pg_sqlstate(result.get()) == PG_UNIQUE_VIOLATION ? Status::Taken : Status::Failed;
}

AccountStore::Lookup PostgresAccountStore::find(std::string_view username) {
    Lookup lookup;
    std::string error;
    const auto lease = pool_.acquire(error);
    if (!lease) return lookup;
    static const std::string sql = with_same_name("SELECT id, password_hash FROM accounts");
    const PgResult result = pg_exec(lease.get(), sql.c_str(), PgParams().text(username));
    if (!pg_succeeded(result.get())) return lookup;
    if (PQntuples(result.get()) == 0) {
        lookup.status = Status::Missing;
        return lookup;
    }
    if (!parse_int64(PQgetvalue(result.get(), 0, 0), lookup.account.id)) return lookup;
    lookup.account.password_hash = PQgetvalue(result.get(), 0, 1);
    lookup.status = Status::Done;
    return lookup;
}

AccountStore::Status PostgresAccountStore::replace_hash(std::int64_t id,
                                                        std::string_view expected_hash,
                                                        std::string_view new_hash) {
    std::string error;
    const auto lease = pool_.acquire(error);
    if (!lease) return Status::Failed;
    const PgResult result = pg_exec(
        lease.get(),
        "UPDATE accounts SET password_hash = $1,"
        " password_changed_ms = $4 WHERE id = $2 AND password_hash = $3",
        PgParams().text(new_hash).bigint(id).text(expected_hash).bigint(account_time_now_ms()));
    if (!pg_succeeded(result.get())) return Status::Failed;
    return std::string_view(PQcmdTuples(result.get())) == "1" ? Status::Done : Status::Stale;
}

AccountStore::Listing PostgresAccountStore::list(std::string_view prefix) {
    Listing listing;
    std::string error;
    const auto lease = pool_.acquire(error);
    if (!lease) return listing;
    // starts_with, not LIKE: no byte of the prefix is a wildcard.
    static const std::string sql =
        std::string(kRecordColumns) +
        " WHERE starts_with(lower(username COLLATE \"C\"),"
        " lower($1 COLLATE \"C\"))"
        " ORDER BY lower(username COLLATE \"C\"), username COLLATE \"C\"";
    const PgResult result = pg_exec(lease.get(), sql.c_str(), PgParams().text(prefix));
    if (pg_succeeded(result.get()) && read_records(result.get(), listing.records))
        listing.status = Status::Done;
    return listing;
}

AccountStore::RecordLookup PostgresAccountStore::record(std::string_view username) {
    RecordLookup lookup;
    std::string error;
    const auto lease = pool_.acquire(error);
    if (!lease) return lookup;
    static const std::string sql = with_same_name(kRecordColumns);
    const PgResult result = pg_exec(lease.get(), sql.c_str(), PgParams().text(username));
    std::vector<AccountRecord> records;
    if (!pg_succeeded(result.get()) || !read_records(result.get(), records)) return lookup;
    if (records.empty()) {
        lookup.status = Status::Missing;
    } else {
        lookup.record = std::move(records.front());
        lookup.status = Status::Done;
    }
    return lookup;
}

AccountStore::Status PostgresAccountStore::set_hash(std::string_view username,
                                                    std::string_view new_hash) {
    std::string error;
    const auto lease = pool_.acquire(error);
    if (!lease) return Status::Failed;
    static const std::string sql = std::string(
                                       "UPDATE accounts SET password_hash = $2,"
                                       " password_changed_ms = $3 WHERE ") +
                                   kSameName;
    const PgResult result =
        pg_exec(lease.get(), sql.c_str(),
                PgParams().text(username).text(new_hash).bigint(account_time_now_ms()));
    if (!pg_succeeded(result.get())) return Status::Failed;
    return std::string_view(PQcmdTuples(result.get())) == "1" ? Status::Done : Status::Missing;
}

AccountStore::Status PostgresAccountStore::remove(std::string_view username,
                                                  std::string_view attempts_key) {
    std::string error;
    const auto lease = pool_.acquire(error);
    if (!lease) return Status::Failed;
    if (!run(lease.get(), "BEGIN")) return Status::Failed;
    static const std::string sql = with_same_name("DELETE FROM accounts");
    const PgResult result = pg_exec(lease.get(), sql.c_str(), PgParams().text(username));
    Status status = Status::Failed;
    if (pg_succeeded(result.get()))
        status =
            std::string_view(PQcmdTuples(result.get())) == "1" ? Status::Done : Status::Missing;
    if (status == Status::Done &&
        pg_clear_attempts(lease.get(), AttemptKind::Account, attempts_key) == Status::Done &&
        run(lease.get(), "COMMIT"))
        return Status::Done;
    run(lease.get(), "ROLLBACK");
    return status == Status::Missing ? Status::Missing : Status::Failed;
}

AccountStore::AttemptCheck PostgresAccountStore::try_attempt(
    const AttemptWindow& window, const std::function<bool(const Attempts&)>& admit) {
    std::string error;
    const auto lease = pool_.acquire(error);
    if (!lease) return {};
    return pg_try_attempt(lease.get(), window, admit);
}

AccountStore::Status PostgresAccountStore::clear_attempts(AttemptKind kind, std::string_view key) {
    std::string error;
    const auto lease = pool_.acquire(error);
    if (!lease) return Status::Failed;
    return pg_clear_attempts(lease.get(), kind, key);
}

}  // namespace server::store::postgres
