#pragma once
// The account server's command line (parsed with CLI11).
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/front/account_server.hpp"

namespace server {

// What the server runs with; the command line fills it in.
using front::ServerOptions;

struct CommandLine {
    enum class Action { Run, Help, Version, Error } action = Action::Error;
    ServerOptions options;
    std::string error;  // for Action::Error: what was wrong, one line
};

// `arguments` excludes the program name.
CommandLine parse_command_line(std::span<const std::string_view> arguments);

std::string usage_text();
// One line: the program's version and those of the libraries it runs on.
std::string version_text();
// The same facts as names and values: version, openssl, sqlite, libsodium.
std::vector<std::pair<std::string, std::string>> build_facts();

}  // namespace server
