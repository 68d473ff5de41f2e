#pragma once
// Where and how the client reaches the account server. The defaults are the
// build-time settings; tests point requests at their own servers.
#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

struct AccountEndpoint {
    std::string host;                            // TLS server name and host part of the target
    std::uint16_t port = 0;                      // TCP port
    std::vector<unsigned char> certificate_der;  // the only trust anchor
    std::chrono::milliseconds connect_timeout{10'000};    // per address
    std::chrono::milliseconds exchange_deadline{30'000};  // handshake + write + read
    std::optional<std::time_t> verification_time;  // certificate checks at this time instead of now
};

// The build-time endpoint: ACCOUNT_SERVER_HOST, ACCOUNT_SERVER_PORT, ACCOUNT_SERVER_CERT.
AccountEndpoint build_time_account_endpoint();

// The endpoint that requests use unless given one: the build-time endpoint,
// or the one a test installed before starting any request.
AccountEndpoint current_account_endpoint();
void set_account_endpoint_for_testing(std::optional<AccountEndpoint> endpoint);
