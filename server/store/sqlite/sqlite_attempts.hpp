#pragma once
// The throttling state in the SQLite store: one row per attempt (kind, key,
// time), counted and recorded inside one write transaction, so that another
// process on the same file (a restarted server, an operator's shell) never
// comes between the count and the record.
#include <sqlite3.h>

#include <functional>
#include <string>

#include "server/store/account_store.hpp"

namespace server::store::sqlite {

// Creates the table and its indexes when missing: an existing database from
// before throttling gains them when it is opened. False, with `error` set,
// on failure.
bool create_sqlite_attempt_tables(sqlite3* db, std::string& error);

// AccountStore::try_attempt and clear_attempts on one connection; the caller
// makes sure no other thread uses it meanwhile.
AccountStore::AttemptCheck sqlite_try_attempt(
    sqlite3* db, const AccountStore::AttemptWindow& window,
    const std::function<bool(const AccountStore::Attempts&)>& admit);
AccountStore::Status sqlite_clear_attempts(sqlite3* db, AccountStore::AttemptKind kind,
                                           std::string_view key);

}  // namespace server::store::sqlite
