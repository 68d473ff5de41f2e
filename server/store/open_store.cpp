/*
 * Chooses the accounts backend by the prefix of the location text alone and passes the text on
 * unchanged; the chosen backend's result and `error` go straight back to the caller.
 */
#include "server/store/open_store.hpp"

#include "server/store/postgres/postgres_account_store.hpp"
#include "server/store/sqlite/sqlite_account_store.hpp"

namespace server::store {

bool is_postgresql_location(std::string_view location) {
    return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

std::unique_ptr<AccountStore> open_store(const std::string& location, std::string& error) {
    if (is_postgresql_location(location))
        return postgres::PostgresAccountStore::open(location, error);
    return sqlite::SqliteAccountStore::open(location, error);
}

}  // namespace server::store
