#pragma once
// The account server's life: load the TLS identity and the database, listen,
// hand accepted connections to a fixed set of workers, and stop on SIGINT or
// SIGTERM after the requests in progress are finished.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "net/socket_address.hpp"
#include "server/front/metrics.hpp"
#include "server/front/trusted_proxies.hpp"
#include "server/service/password_hasher.hpp"
#include "server/service/throttle.hpp"

namespace server::front {

// What the server runs with (the top of the program fills it in from the
// command line).
struct ServerOptions {
    std::string listen_text = "127.0.0.1:6678";
    net::SocketAddress listen_address;
    std::string db_path = "accounts.db";
    std::string cert_path;  // PEM (optionally with chain) or DER
    std::string key_path;   // PEM or DER
    service::HashCost hash_cost = service::HashCost::Interactive;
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
    service::ThrottleLimits throttle;
    // Fronts whose connections start with a PROXY protocol header naming the
    // client; that client then counts for the limits and the log.
    std::vector<AddressRange> trusted_proxies;
    // Where /metrics is served over plain HTTP; nothing: not at all.
    std::optional<net::SocketAddress> metrics_listen;
};

// Returns the process exit status: 0 after a requested stop, 1 when the
// server cannot start.
// `build` names the version and the libraries' versions, for the metrics.
int run_account_server(const ServerOptions& options, const Labels& build = {});

}  // namespace server::front
