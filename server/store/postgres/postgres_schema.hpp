#pragma once
// The PostgreSQL accounts schema and its migrations. The version a database
// is at lives in the table `zelquin_schema_version`; a server brings an older
// database up to its own version at start and refuses to run on a newer one.
#include <libpq-fe.h>

#include <string>

namespace server::store::postgres {

// The schema version this server writes and understands.
int postgres_schema_version();

// Creates or migrates the schema in one transaction, serialised against
// other servers starting at the same time. False, with `error` set, when the
// database is newer than this server or a statement fails.
bool migrate_postgres_schema(PGconn* connection, std::string& error);

}  // namespace server::store::postgres
