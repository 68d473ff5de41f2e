// zelquin-account-server: the account server that the launcher's account
// pages talk to, and with `accounts …` the operator's care of single accounts.
#include <cstdio>
#include <span>
#include <string_view>
#include <vector>

#include "server/accounts_command.hpp"
#include "server/front/account_server.hpp"
#include "server/log/request_log.hpp"
#include "server/server_options.hpp"

namespace {

// Takes the words that follow `accounts`. Help goes to stdout with exit code 0, a bad command line
// goes to stderr with ACCOUNTS_USAGE, and otherwise the exit code is whatever run_accounts_command
// returns.
int accounts_main(std::span<const std::string_view> arguments) {
    const auto command_line = server::parse_accounts_command_line(arguments);
    switch (command_line.outcome) {
        case server::AccountsCommandLine::Outcome::Help:
            std::fputs(server::accounts_usage_text().c_str(), stdout);
            return 0;
        case server::AccountsCommandLine::Outcome::Error:
            std::fprintf(stderr,
                         "zelquin-account-server accounts: %s\n"
                         "Try 'zelquin-account-server accounts --help'.\n",
                         command_line.error.c_str());
            return server::ACCOUNTS_USAGE;
        case server::AccountsCommandLine::Outcome::Run:
            break;
    }
    // A store that cannot reach its database says why on stderr, as the server does.
    server::log::init_server_log();
    return server::run_accounts_command(command_line.options);
}

}  // namespace

int main(int argc, char** argv) {
    // Skips argv[0], as the parsers expect no program name. The views point into argv, which lasts
    // as long as the process.
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    // `accounts` counts as a subcommand only when it comes first. In `--cert c --key k accounts`
    // the word reaches the server's parser instead, which reports it as an unexpected argument.
    if (!arguments.empty() && arguments.front() == "accounts")
        return accounts_main(std::span(arguments).subspan(1));
    const server::CommandLine command_line = server::parse_command_line(arguments);
    switch (command_line.action) {
        case server::CommandLine::Action::Help:
            std::fputs(server::usage_text().c_str(), stdout);
            return 0;
        case server::CommandLine::Action::Version:
            std::puts(server::version_text().c_str());
            return 0;
        case server::CommandLine::Action::Error:
            std::fprintf(stderr,
                         "zelquin-account-server: %s\nTry 'zelquin-account-server --help'.\n",
                         command_line.error.c_str());
            return 2;
        case server::CommandLine::Action::Run:
            break;
    }
    // Comes after the parse so that help, version and usage errors print as plain text, and before
    // the server runs because spdlog's own default logger would write to stdout.
    server::log::init_server_log();
    return server::front::run_account_server(command_line.options, server::build_facts());
}
