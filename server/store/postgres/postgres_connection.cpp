/*
 * Opens PostgreSQL connections, sends statements with bound values and turns libpq's outcomes into
 * plain checks and one-line messages. PgParams gathers owned bytes and their type OIDs at matching
 * positions, and pg_exec lends both to libpq for one blocking call. Its result then goes through
 * pg_succeeded, pg_sqlstate or pg_error_text, which all accept null. No state is kept here between
 * calls, and nothing here locks, so a connection must serve one thread at a time.
 */
#include "server/store/postgres/postgres_connection.hpp"

#include <poll.h>

#include <array>
#include <cstring>

namespace server::store::postgres {

namespace {

// Type OIDs of the catalogue (pg_type), stable across PostgreSQL versions.
constexpr Oid kTextOid = 25;
constexpr Oid kBigintOid = 20;

// libpq's messages may span lines; the server's log wants one line per event.
std::string trimmed_message(const char* message) {
    std::string text;
    for (const char* c = message ? message : ""; *c; ++c) {
        const bool space = *c == '\n' || *c == '\t' || *c == ' ';
        if (!space)
            text += *c;
        else if (!text.empty() && text.back() != ' ')
            text += ' ';
    }
    if (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Notices (such as "already exists, skipping" from the schema set-up) are
// not errors; libpq would print them on stderr by itself.
void ignore_notice(void*, const char*) {}

}  // namespace

PgParams& PgParams::text(std::string_view value) {
    types_.push_back(kTextOid);
    values_.emplace_back(value);
    return *this;
}

// Binary bigint is eight bytes in network order, so the loop fills from the last byte backwards:
// 258 (0x0102) puts 2 in bytes[7], 1 in bytes[6] and zeros in the rest. Going through the unsigned
// type keeps the shifts well defined for negatives; -1 becomes eight 0xff bytes.
PgParams& PgParams::bigint(std::int64_t value) {
    types_.push_back(kBigintOid);
    std::string bytes(8, '\0');
    auto bits = static_cast<std::uint64_t>(value);
    for (int i = 7; i >= 0; --i, bits >>= 8) bytes[static_cast<std::size_t>(i)] = char(bits & 0xff);
    values_.push_back(std::move(bytes));
    return *this;
}

PgResult pg_exec(PGconn* connection, const char* sql, const PgParams& params) {
    const std::size_t count = params.values_.size();
    std::vector<const char*> values(count);
    std::vector<int> lengths(count);
    const std::vector<int> formats(count, 1);  // binary
    for (std::size_t i = 0; i < count; ++i) {
        // These pointers borrow from params, which must stay unchanged until the call returns. An
        // empty string still has a non-null pointer, so it arrives as empty text and not as SQL
        // NULL.
        values[i] = params.values_[i].data();
        lengths[i] = static_cast<int>(params.values_[i].size());
    }
    // The extended protocol takes one statement per call. The final 0 asks for results in text
    // format, although the parameters go out in binary.
    return PgResult(PQexecParams(connection, sql, static_cast<int>(count), params.types_.data(),
                                 values.data(), lengths.data(), formats.data(), 0));
}

bool pg_succeeded(const PGresult* result) {
    const ExecStatusType status = PQresultStatus(result);
    return result && (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK);
}

std::string_view pg_sqlstate(const PGresult* result) {
    // The view points into the result and is valid only until that result is cleared. Failures
    // that libpq raises itself, such as a lost connection, carry no SQLSTATE and give an empty
    // view.
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    return state ? std::string_view(state) : std::string_view();
}

std::string pg_error_text(const PGresult* result) {
    if (!result) return "out of memory";
    const std::string text = trimmed_message(PQresultErrorMessage(result));
    return text.empty() ? "the database did not answer" : text;
}

std::string pg_error_text(const PGconn* connection) {
    const std::string text = trimmed_message(PQerrorMessage(connection));
    return text.empty() ? "the database did not answer" : text;
}

PgConnection pg_connect(const std::string& uri, std::string& error) {
    // Entries before "dbname" are defaults that the URI may override.
    const std::array<const char*, 8> keywords{"connect_timeout",
                                              "keepalives_idle",
                                              "keepalives_interval",
                                              "keepalives_count",
                                              "tcp_user_timeout",
                                              "application_name",
                                              "dbname",
                                              nullptr};
    // Values pair with the keywords by index, and both arrays must end in nullptr. The connect and
    // keepalive times are in seconds, but tcp_user_timeout is in milliseconds: 15000 is 15
    // seconds.
    const std::array<const char*, 8> values{
        "5", "5", "2", "3", "15000", "zelquin-account-server", uri.c_str(), nullptr};
    // The last argument, 1, lets libpq expand a URI given as dbname; with 0 the whole URI would be
    // taken for a database name.
    PgConnection connection(PQconnectdbParams(keywords.data(), values.data(), 1));
    if (!connection) {
        error = "out of memory";
        return nullptr;
    }
    // A failed attempt still yields an object that holds the message. The text is copied into
    // error before the smart pointer closes it on return.
    if (PQstatus(connection.get()) != CONNECTION_OK) {
        error = pg_error_text(connection.get());
        return nullptr;
    }
    PQsetNoticeProcessor(connection.get(), ignore_notice, nullptr);
    return connection;
}

bool pg_connection_usable(PGconn* connection) {
    if (PQstatus(connection) != CONNECTION_OK || PQtransactionStatus(connection) != PQTRANS_IDLE)
        return false;
    pollfd entry{PQsocket(connection), POLLIN, 0};
    // A zero timeout makes this a check without waiting. Only 0, meaning no event, passes: 1 means
    // data or a hang-up, and -1 a failed poll, and either rejects the connection.
    return ::poll(&entry, 1, 0) == 0;
}

std::optional<std::string> pg_uri_secret_problem(const std::string& uri) {
    char* parse_error = nullptr;
    PQconninfoOption* options = PQconninfoParse(uri.c_str(), &parse_error);
    if (!options) {
        // libpq's message may quote a piece of the URI, which may be a password.
        PQfreemem(parse_error);
        return std::string("the PostgreSQL URI is not valid (psql shows why)");
    }
    std::optional<std::string> problem;
    // The parsed array lists the options libpq knows, with a null val where the URI sets none, and
    // ends at a null keyword.
    for (const PQconninfoOption* option = options; option->keyword; ++option) {
        const bool secret = std::strcmp(option->keyword, "password") == 0 ||
                            std::strcmp(option->keyword, "sslpassword") == 0;
        // An empty value, as in "password=", carries no secret and is let through. The message
        // names the keyword but leaves out the value.
        if (secret && option->val && *option->val) {
            problem = std::string("the PostgreSQL URI must not hold a ") + option->keyword +
                      " (it would show in the process list): put it in ~/.pgpass or in the "
                      "file that PGPASSFILE names";
            break;
        }
    }
    PQconninfoFree(options);
    return problem;
}

}  // namespace server::store::postgres
