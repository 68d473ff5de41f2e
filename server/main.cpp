// zelquin-account-server: the account server that the launcher's account
// pages talk to.
#include <cstdio>
#include <string_view>
#include <vector>

#include "server/front/account_server.hpp"
#include "server/log/request_log.hpp"
#include "server/server_options.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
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
    server::log::init_server_log();
    return server::front::run_account_server(command_line.options, server::build_facts());
}
