#pragma once
// The throttling state in the PostgreSQL store (the table comes with schema
// version 2): one row per attempt (kind, key, time). The count and the record
// run in one transaction under an advisory lock on the key, so no other
// server on the database comes between them.
#include <libpq-fe.h>

#include <functional>

#include "server/store/account_store.hpp"

namespace server::store::postgres {

// AccountStore::try_attempt and clear_attempts on one pooled connection.
// A connection that fails half-way is left outside its idle state, so the
// pool drops it.
AccountStore::AttemptCheck pg_try_attempt(
    PGconn* connection, const AccountStore::AttemptWindow& window,
    const std::function<bool(const AccountStore::Attempts&)>& admit);
AccountStore::Status pg_clear_attempts(PGconn* connection, AccountStore::AttemptKind kind,
                                       std::string_view key);

}  // namespace server::store::postgres
