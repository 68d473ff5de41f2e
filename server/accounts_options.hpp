#pragma once
// The command line of `zelquin-account-server accounts`: an operator's care
// of single accounts (parsed with CLI11).
#include <span>
#include <string>
#include <string_view>

#include "server/service/password_hasher.hpp"
#include "server/service/throttle.hpp"

namespace server {

struct AccountsOptions {
    enum class Action { List, Show, SetPassword, Delete, Unlock } action = Action::List;
    std::string name;  // the account's name, or for List the prefix (may be empty)
    std::string db_path = "accounts.db";
    service::HashCost hash_cost = service::HashCost::Interactive;
    bool yes = false;  // Delete without asking for the name again
    service::ThrottleLimits throttle;
};

struct AccountsCommandLine {
    enum class Outcome { Run, Help, Error } outcome = Outcome::Error;
    AccountsOptions options;
    std::string error;  // for Outcome::Error: what was wrong, one line
};

// `arguments` are those after `accounts`.
AccountsCommandLine parse_accounts_command_line(std::span<const std::string_view> arguments);

std::string accounts_usage_text();

}  // namespace server
