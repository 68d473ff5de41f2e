#pragma once
// One connection from accept to close: the TLS handshake, one request frame,
// one reply frame, one log line.
#include <openssl/ssl.h>

#include <chrono>
#include <cstdint>

#include "server/account_service.hpp"
#include "server/connection_queue.hpp"

// Larger requests are refused from their frame prefix, before any buffer is made.
inline constexpr std::uint32_t MAX_REQUEST_BYTES = 4096;

struct ConnectionSettings {
    SSL_CTX* tls = nullptr;
    AccountService* service = nullptr;
    // From accept to the whole request read (queueing time included); then
    // again for writing the reply.
    std::chrono::milliseconds timeout{10'000};
};

void serve_connection(AcceptedConnection connection, const ConnectionSettings& settings);
