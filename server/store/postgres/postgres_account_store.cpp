/*
 * Implements the account operations as single parameterised statements on pooled connections. Each
 * call leases a connection for its own length, runs its statement or hands the connection to the
 * attempts functions, and reduces the result to a Status; only open() passes error text on to its
 * caller. Names are matched by the same expression in both queries, and races between servers are
 * settled by the database, not by locks here.
 */
#include "server/store/postgres/postgres_account_store.hpp"

#include <charconv>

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

// The condition refers to $1, so the user name has to be the first parameter of any statement
// built with this.
std::string with_same_name(const char* head) {
    return std::string(head) + " WHERE " + kSameName;
}

}  // namespace

PostgresAccountStore::PostgresAccountStore(const std::string& uri) : pool_(uri, kConnections) {}

std::unique_ptr<PostgresAccountStore> PostgresAccountStore::open(const std::string& uri,
                                                                 std::string& error) {
    // Checked before the pool exists, so a refused URI is not used for a connection.
    if (auto problem = pg_uri_secret_problem(uri)) {
        error = *problem;
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<PostgresAccountStore> store(new PostgresAccountStore(uri));
    // Declared after `store`, so on a failed return the lease is destroyed first, while its pool
    // still exists. On success the store moves out by pointer and the pool stays where it is.
    const auto lease = store->pool_.acquire(error);
    if (!lease || !migrate_postgres_schema(lease.get(), error)) return nullptr;
    return store;
}

AccountStore::Status PostgresAccountStore::find_name(std::string_view username) {
    std::string error;
    const auto lease = pool_.acquire(error);
    if (!lease) return Status::Failed;
    // Built once, on the first call; initialisation of a local static is thread-safe, and the text
    // is only read afterwards.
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
        pg_exec(lease.get(), "INSERT INTO accounts (username, password_hash) VALUES ($1, $2)",
                PgParams().text(username).text(password_hash));
    if (pg_succeeded(result.get())) return Status::Done;
    // The unique index decides, not an earlier find_name(): when two servers insert the same name
    // at once, one gets Done and the other Taken.
    return pg_sqlstate(result.get()) == PG_UNIQUE_VIOLATION ? Status::Taken : Status::Failed;
}

AccountStore::Lookup PostgresAccountStore::find(std::string_view username) {
    // Starts out as Failed, so each early return below reports a failure unless it has set another
    // status.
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
    const std::string_view id = PQgetvalue(result.get(), 0, 0);
    const auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), lookup.account.id);
    // The whole text must be a number that fits 64 bits; otherwise the status is still Failed and
    // the id must not be used.
    if (ec != std::errc{} || end != id.data() + id.size()) return lookup;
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
    // Comparing the old hash inside the UPDATE makes check and change one step. If two changes
    // start from the same hash, the first updates the row and the second then matches nothing.
    const PgResult result = pg_exec(
        lease.get(), "UPDATE accounts SET password_hash = $1 WHERE id = $2 AND password_hash = $3",
        PgParams().text(new_hash).bigint(id).text(expected_hash));
    if (!pg_succeeded(result.get())) return Status::Failed;
    // libpq gives the number of changed rows as text. "0" becomes Stale, which therefore also
    // covers an id that does not exist.
    return std::string_view(PQcmdTuples(result.get())) == "1" ? Status::Done : Status::Stale;
}

AccountStore::AttemptCheck PostgresAccountStore::try_attempt(
    const AttemptWindow& window, const std::function<bool(const Attempts&)>& admit) {
    std::string error;
    const auto lease = pool_.acquire(error);
    // An empty check reads as Failed with nothing recorded; `admit` has not been called.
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
