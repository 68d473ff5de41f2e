#pragma once
// The account server's life: load the TLS identity and the database, listen,
// hand accepted connections to a fixed set of workers, and stop on SIGINT or
// SIGTERM after the requests in progress are finished.
#include "server/server_options.hpp"

namespace server {

// Returns the process exit status: 0 after a requested stop, 1 when the
// server cannot start.
int run_account_server(const ServerOptions& options);

}  // namespace server
