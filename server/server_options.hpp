#pragma once
// The account server's command line (parsed with CLI11).
#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/socket_address.hpp"
#include "server/front/trusted_proxies.hpp"
#include "server/password_hasher.hpp"
#include "server/throttle.hpp"

namespace server {

struct ServerOptions {
    std::string listen_text = "127.0.0.1:6678";
    net::SocketAddress listen_address;
    std::string db_path = "accounts.db";
    std::string cert_path;  // PEM (optionally with chain) or DER
    std::string key_path;   // PEM or DER
    HashCost hash_cost = HashCost::Interactive;
    // From the moment a worker takes a connection: the TLS handshake and the
    // whole request. The time spent waiting in the queue does not count.
    std::chrono::milliseconds request_timeout{3'000};
    std::chrono::milliseconds reply_timeout{10'000};  // writing the reply
    unsigned workers = 16;                            // connections served at once
    unsigned queue = 64;                              // accepted connections waiting for a worker
    unsigned max_connections_per_address = 8;         // open at once from one client address
    // How long a connection waits before it is served when its address was
    // lately told "Too many attempts", or before it is closed when its
    // address already holds the most connections. Zero: no waits.
    std::chrono::milliseconds penalty_wait{1'000};
    ThrottleLimits throttle;
    // Fronts whose connections start with a PROXY protocol header naming the
    // client; that client then counts for the limits and the log.
    std::vector<front::AddressRange> trusted_proxies;
    // Where /metrics is served over plain HTTP; nothing: not at all.
    std::optional<net::SocketAddress> metrics_listen;
};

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
// The same facts as name and value: version, openssl, sqlite, libsodium.
std::vector<std::pair<std::string, std::string>> build_facts();

}  // namespace server
