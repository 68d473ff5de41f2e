#pragma once
// One connection from accept to close: the TLS handshake, one request frame,
// one reply frame, one log line.
#include <openssl/ssl.h>

#include <chrono>
#include <cstdint>

#include "server/front/address_penalties.hpp"
#include "server/front/connection_queue.hpp"
#include "server/front/server_metrics.hpp"
#include "server/front/tls_identity.hpp"
#include "server/service/account_service.hpp"

namespace server::front {

// Larger requests are refused from their frame prefix, before any buffer is
// made. The bound fits the largest change the service accepts: three text
// counts, the longest name, the longest old password and the longest new one.
inline constexpr std::uint32_t MAX_REQUEST_BYTES = 24 + service::MAX_USERNAME_BYTES +
                                                   service::MAX_OLD_PASSWORD_BYTES +
                                                   service::MAX_PASSWORD_BYTES;
// After refusing an oversized request, up to this much of its body is read
// and dropped, so that closing with unread bytes does not reset the
// connection before the client has read the refusal.
inline constexpr std::size_t MAX_DISCARDED_BYTES = 1024 * 1024;
inline constexpr std::chrono::milliseconds DISCARD_TIME{2000};

struct ConnectionSettings {
    TlsIdentity* tls = nullptr;
    service::AccountService* service = nullptr;
    // Told of each address that the throttle refuses.
    AddressPenalties* penalties = nullptr;
    ServerMetrics* metrics = nullptr;  // told of each request's end
    // From the moment a worker takes the connection to the whole request
    // read: the handshake and the request must come within it, however long
    // the connection waited in the queue before.
    std::chrono::milliseconds request_timeout{3'000};
    std::chrono::milliseconds reply_timeout{10'000};  // writing the reply
};

void serve_connection(AcceptedConnection connection, const ConnectionSettings& settings);

}  // namespace server::front
