#pragma once
// The built server's `accounts` command run as an operator runs it: its
// arguments, what is typed or piped into it, and what it says back.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

struct CommandRun {
    int exit_status = -1;  // -1 when a signal ended it
    std::string out;
    std::string err;
};

// `zelquin-account-server accounts ARGUMENTS…` with `input` on a pipe as its
// standard input (closed after it); nothing when it did not end within 60 s.
std::optional<CommandRun> run_accounts(const std::vector<std::string>& arguments,
                                       std::string_view input = {});

// The same on a pseudo-terminal, as an operator at a keyboard: each of
// `typed` is sent after the command has shown a prompt ending in ": " once
// more; `out` then holds everything the terminal showed.
std::optional<CommandRun> run_accounts_on_terminal(const std::vector<std::string>& arguments,
                                                   const std::vector<std::string>& typed);

}  // namespace server
