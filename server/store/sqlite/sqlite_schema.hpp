#pragma once
// The SQLite accounts schema and its migrations. The version a file is at is
// its `user_version`; a server brings an older file up to its own version
// when it opens it and refuses to run on a newer one.
#include <sqlite3.h>

#include <string>

namespace server::store::sqlite {

// The schema version this server writes and understands.
int sqlite_schema_version();

// Turns on write-ahead logging, creates the tables when missing and migrates
// them in one write transaction, so that two processes opening one file at
// once migrate it once. False, with `error` set, on failure.
bool prepare_sqlite_schema(sqlite3* db, std::string& error);

}  // namespace server::store::sqlite
