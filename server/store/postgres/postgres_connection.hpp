#pragma once
// Thin RAII and binding helpers over libpq for the PostgreSQL account store.
// Statements always go out with their values as separate, binary-bound
// parameters, never spliced into the SQL text.
#include <libpq-fe.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server::store::postgres {

struct PgConnectionCloser {
    void operator()(PGconn* connection) const { PQfinish(connection); }
};
using PgConnection = std::unique_ptr<PGconn, PgConnectionCloser>;

struct PgResultClearer {
    void operator()(PGresult* result) const { PQclear(result); }
};
using PgResult = std::unique_ptr<PGresult, PgResultClearer>;

// The values of one statement, $1, $2, … in the order they are added. Text
// is sent with its length, so a NUL byte is refused by the server instead of
// silently cutting the text short.
class PgParams {
  public:
    PgParams& text(std::string_view value);
    PgParams& bigint(std::int64_t value);

  private:
    friend PgResult pg_exec(PGconn* connection, const char* sql, const PgParams& params);
    std::vector<Oid> types_;
    std::vector<std::string> values_;
};

// Runs one statement; the result is never null (libpq's own out-of-memory
// result is turned into a failed one by the callers' checks).
PgResult pg_exec(PGconn* connection, const char* sql, const PgParams& params = {});

// COMMAND_OK or TUPLES_OK.
bool pg_succeeded(const PGresult* result);
// The five-character SQLSTATE of a failed statement, or "" when there is none.
std::string_view pg_sqlstate(const PGresult* result);
inline constexpr std::string_view PG_UNIQUE_VIOLATION = "23505";
// The error text of a failed statement or of a connection, on one line.
std::string pg_error_text(const PGresult* result);
std::string pg_error_text(const PGconn* connection);

// Connects to `uri` with this server's defaults (a bounded connect time, TCP
// keepalives, so a cut network ends a wait instead of freezing a worker);
// settings in the URI take precedence. Nothing, with `error` set, on failure.
PgConnection pg_connect(const std::string& uri, std::string& error);

// Whether an idle pooled connection may still be used: open, outside any
// transaction, and with nothing unasked for waiting on its socket (an idle
// connection only receives data when the server ends it).
bool pg_connection_usable(PGconn* connection);

// A reason to refuse a connection URI that carries a secret (it would be seen
// in `ps` and could reach a log), or nothing when it carries none.
std::optional<std::string> pg_uri_secret_problem(const std::string& uri);

}  // namespace server::store::postgres
