#pragma once
// The database's files are readable by the server's user only, whatever the
// umask: the file itself and its -wal and -shm companions 0600 (SQLite gives
// the companions the database file's mode), and its folder 0700 when the
// server makes it.
#include <string>

namespace server::store::sqlite {

// Makes the database's folder if it is missing (one level: a missing parent
// of that folder is an error), then creates the database file if needed and
// sets it and any companions that exist to 0600. False, with `error` set,
// when that cannot be done.
bool prepare_private_database(const std::string& path, std::string& error);

}  // namespace server::store::sqlite
