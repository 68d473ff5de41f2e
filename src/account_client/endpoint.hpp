#pragma once
// Where and how the client reaches the account server. The defaults are the
// build-time settings; tests point requests at their own servers.
#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "net/resolver.hpp"

namespace account_client {

struct AccountEndpoint {
    std::string host;                            // TLS server name and host part of the target
    std::uint16_t port = 0;                      // TCP port
    std::vector<unsigned char> certificate_der;  // the only trust anchor
    // One limit for the whole request, counted from the submit: name
    // resolution, every connect attempt, the handshake, the request and the reply.
    std::chrono::milliseconds time_limit{30'000};
    // At most this much of it for one address's connect, so that an address
    // that does not answer leaves time for the next.
    std::chrono::milliseconds connect_attempt_limit{10'000};
    net::HostResolver resolver = net::resolve_host;  // the system's; tests set their own
    std::optional<std::time_t> verification_time;  // certificate checks at this time instead of now
};

// The build-time endpoint: ACCOUNT_SERVER_HOST, ACCOUNT_SERVER_PORT, ACCOUNT_SERVER_CERT.
AccountEndpoint build_time_account_endpoint();

// The endpoint that requests use unless given one: the build-time endpoint,
// or the one a test installed before starting any request.
AccountEndpoint current_account_endpoint();
void set_account_endpoint_for_testing(std::optional<AccountEndpoint> endpoint);

}  // namespace account_client
