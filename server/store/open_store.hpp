#pragma once
// Opening the accounts store that the `--db` text names. The one place that
// knows both backends, so that the service and the backends know only the
// store's interface.
#include <memory>
#include <string>
#include <string_view>

#include "server/store/account_store.hpp"

namespace server::store {

// Opens the store that `location` names: a `postgresql://` (or
// `postgres://`) connection URI opens the shared PostgreSQL database,
// anything else is the path of a SQLite file. Nothing, with `error` set,
// on failure.
std::unique_ptr<AccountStore> open_store(const std::string& location, std::string& error);

// Whether `location` names a PostgreSQL database rather than a SQLite file.
bool is_postgresql_location(std::string_view location);

}  // namespace server::store
