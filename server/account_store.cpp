#include "server/account_store.hpp"

#include "server/postgres_account_store.hpp"
#include "server/sqlite_account_store.hpp"

namespace server {

bool is_postgresql_location(std::string_view location) {
    return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

std::unique_ptr<AccountStore> AccountStore::open(const std::string& location, std::string& error) {
    if (is_postgresql_location(location)) return PostgresAccountStore::open(location, error);
    return SqliteAccountStore::open(location, error);
}

}  // namespace server
