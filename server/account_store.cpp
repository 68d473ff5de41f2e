/*
 * Picks the account database from the form of its location, PostgreSQL for a URL and SQLite for
 * the rest, and supplies the wall-clock time in milliseconds.
 */
#include "server/account_store.hpp"

#include <chrono>

#include "server/postgres_account_store.hpp"
#include "server/sqlite_account_store.hpp"

namespace server {

bool is_postgresql_location(std::string_view location) {
    return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

std::int64_t account_time_now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::unique_ptr<AccountStore> AccountStore::open(const std::string& location, std::string& error) {
    if (is_postgresql_location(location)) return PostgresAccountStore::open(location, error);
    return SqliteAccountStore::open(location, error);
}

}  // namespace server
