#pragma once
// One connection to the account server: a TCP socket and the TLS client
// engine on it, used for exactly one request frame and one reply frame.
// Dropping it ends the connection without a close_notify alert.
#include <cstddef>
#include <optional>
#include <span>

#include "account_client/endpoint.hpp"
#include "account_client/tls_client_config.hpp"
#include "net/deadline.hpp"
#include "net/unique_socket.hpp"
#include "protocol/protocol.hpp"

namespace account_client {

// The longest reply record the client accepts; a longer announced length ends
// the exchange before any buffer is made.
inline constexpr std::size_t MAX_REPLY_LENGTH = 64 * 1024;

class AccountConnection {
  public:
    AccountConnection(net::UniqueSocket socket, net::SslCtxPtr context, net::SslPtr ssl,
                      net::Deadline deadline);
    AccountConnection(AccountConnection&&) noexcept = default;
    AccountConnection& operator=(AccountConnection&&) noexcept = default;
    ~AccountConnection() = default;

    SSL* ssl() const { return ssl_.get(); }
    net::NativeSocket socket() const { return socket_.get(); }
    const net::Deadline& deadline() const { return deadline_; }

  private:
    // Declared so that the engine goes before the context and the socket.
    net::UniqueSocket socket_;
    net::SslCtxPtr context_;
    net::SslPtr ssl_;
    net::Deadline deadline_;
};

// Checks the server name, resolves the target, connects to the first address
// that answers and creates the TLS engine. The handshake happens in the
// first write. `deadline` bounds all of it together with the handshake, the
// write and the read; the overload without one counts the endpoint's time
// limit from now.
std::optional<AccountConnection> open_account_connection(const AccountEndpoint& endpoint,
                                                         const net::Deadline& deadline);
std::optional<AccountConnection> open_account_connection(const AccountEndpoint& endpoint);

// Writes the 4-byte big-endian length and then the record; false on any
// failure, including a certificate that does not verify.
bool write_frame(AccountConnection& connection, std::span<const unsigned char> record);

// Reads one whole frame and returns its record; nothing when the stream ends
// early, on any TLS or socket error, when the deadline passes, or when the
// announced length exceeds MAX_REPLY_LENGTH.
std::optional<protocol::Bytes> read_frame(AccountConnection& connection);

}  // namespace account_client
