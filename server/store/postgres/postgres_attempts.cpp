/*
 * Keeps the throttling attempts as rows, and decides on a new one inside a transaction.
 * pg_try_attempt() opens it, count_and_record() locks the key, counts, asks `admit` and perhaps
 * inserts, and the commit makes the row visible and frees the lock. The connection must come in
 * with no transaction open and belong to the caller alone throughout.
 */
#include "server/store/postgres/postgres_attempts.hpp"

#include <charconv>
#include <string_view>

#include "server/store/postgres/postgres_connection.hpp"

namespace server::store::postgres {

namespace {

using Status = AccountStore::Status;

// Old rows dropped per recorded attempt (see the SQLite store). SKIP LOCKED:
// rows another server is dropping at the same moment are left to it, so two
// sweeps never wait for each other.
constexpr const char* kRecord = R"sql(
WITH forgotten AS (
    DELETE FROM throttle_attempts WHERE id IN (
        SELECT id FROM throttle_attempts WHERE kind = $1 AND at_ms < $4
        LIMIT 64 FOR UPDATE SKIP LOCKED))
INSERT INTO throttle_attempts (kind, key, at_ms) VALUES ($1, $2, $3)
)sql";

bool run(PGconn* connection, const char* sql, const PgParams& params = {}) {
    return pg_succeeded(pg_exec(connection, sql, params).get());
}

// Succeeds only if the whole text is a number in range; "12x" is refused although `value` may
// already have changed.
bool parse_int64(const char* text, std::int64_t& value) {
    const std::string_view view(text);
    const auto [end, ec] = std::from_chars(view.data(), view.data() + view.size(), value);
    return ec == std::errc{} && end == view.data() + view.size();
}

// Fills $1 and $2, in that order; callers append their further parameters from $3 on.
PgParams kind_and_key(AccountStore::AttemptKind kind, std::string_view key) {
    PgParams params;
    params.bigint(static_cast<std::int64_t>(kind)).text(key);
    return params;
}

// The aggregate yields one row even when nothing matches, and coalesce turns the NULL maximum into
// 0. Attempts at 1000, 5000 and 9000 with a start of 4000 give a count of 2 and a latest of 9000.
bool count_attempts(PGconn* connection, const AccountStore::AttemptWindow& window,
                    AccountStore::Attempts& attempts) {
    const PgResult result =
        pg_exec(connection,
                "SELECT count(*), coalesce(max(at_ms), 0) FROM throttle_attempts"
                " WHERE kind = $1 AND key = $2 AND at_ms >= $3",
                kind_and_key(window.kind, window.key).bigint(window.start_ms));
    return pg_succeeded(result.get()) && PQntuples(result.get()) == 1 &&
           parse_int64(PQgetvalue(result.get(), 0, 0), attempts.count) &&
           parse_int64(PQgetvalue(result.get(), 0, 1), attempts.latest_ms);
}

// The lock is a statement of its own, ahead of the count: at PostgreSQL's default isolation level
// each statement sees what was committed before it began, so the count includes the row of whoever
// held the lock before.
bool count_and_record(PGconn* connection, const AccountStore::AttemptWindow& window,
                      const std::function<bool(const AccountStore::Attempts&)>& admit,
                      AccountStore::AttemptCheck& check) {
    // Held to the end of the transaction; keys whose hashes collide only
    // take turns.
    if (!run(connection, "SELECT pg_advisory_xact_lock(736950300 + $1::integer, hashtext($2))",
             kind_and_key(window.kind, window.key)) ||
        !count_attempts(connection, window, check.before))
        return false;
    // Runs with the key locked, so it must be quick and must not try the same key through another
    // connection, which would wait for this one.
    check.recorded = admit(check.before);
    // A refusal is a success too: the transaction commits without a new row, and the caller sees
    // Done with `recorded` false.
    return !check.recorded ||
           run(connection, kRecord,
               kind_and_key(window.kind, window.key).bigint(window.now_ms).bigint(window.start_ms));
}

}  // namespace

AccountStore::AttemptCheck pg_try_attempt(
    PGconn* connection, const AccountStore::AttemptWindow& window,
    const std::function<bool(const AccountStore::Attempts&)>& admit) {
    AccountStore::AttemptCheck check;
    if (!run(connection, "BEGIN")) return check;
    if (count_and_record(connection, window, admit, check) && run(connection, "COMMIT")) {
        check.status = Status::Done;
        return check;
    }
    // Ends the transaction before the connection is used again; left open, it would keep the key
    // locked, and after an error PostgreSQL would reject further statements.
    run(connection, "ROLLBACK");
    // It may have been set before the insert or the commit failed.
    check.recorded = false;
    return check;
}

Status pg_clear_attempts(PGconn* connection, AccountStore::AttemptKind kind, std::string_view key) {
    // Deleting no rows still counts as Done.
    return run(connection, "DELETE FROM throttle_attempts WHERE kind = $1 AND key = $2",
               kind_and_key(kind, key))
               ? Status::Done
               : Status::Failed;
}

}  // namespace server::store::postgres
