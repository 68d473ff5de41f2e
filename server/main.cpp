// zelquin-account-server: the account server that the launcher's account
// pages talk to.
#include <cstdio>
#include <string_view>
#include <vector>

#include "server/account_server.hpp"
#include "server/request_log.hpp"
#include "server/server_options.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const CommandLine command_line = parse_command_line(arguments);
    switch (command_line.action) {
        case CommandLine::Action::Help:
            std::fputs(usage_text().c_str(), stdout);
            return 0;
        case CommandLine::Action::Version:
            std::puts(version_text().c_str());
            return 0;
        case CommandLine::Action::Error:
            std::fprintf(stderr,
                         "zelquin-account-server: %s\nTry 'zelquin-account-server --help'.\n",
                         command_line.error.c_str());
            return 2;
        case CommandLine::Action::Run:
            break;
    }
    init_server_log();
    return run_account_server(command_line.options);
}
