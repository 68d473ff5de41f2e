#pragma once
// `zelquin-account-server accounts …`: runs one operator's command against
// the database that --db names and says what came of it. Results (the list,
// one account) go to stdout, everything else to stderr.
#include "server/accounts_options.hpp"

namespace server {

// The exit statuses.
inline constexpr int ACCOUNTS_DONE = 0;
inline constexpr int ACCOUNTS_NOT_FOUND = 1;
inline constexpr int ACCOUNTS_USAGE = 2;  // also an input that is refused
inline constexpr int ACCOUNTS_STORE_FAILED = 3;

int run_accounts_command(const AccountsOptions& options);

}  // namespace server
