#include "account_client/account_connection.hpp"

#include <openssl/err.h>

#include <utility>

#include "account_client/socket_bio.hpp"
#include "account_client/tcp_connect.hpp"
#include "net/sockets.hpp"

namespace account_client {
namespace {

// After an I/O call that made no progress: waits for the socket when the TLS
// engine asks for it; false on any other error or when the deadline passes.
bool wait_for_engine(const AccountConnection& connection, int io_result) {
    switch (SSL_get_error(connection.ssl(), io_result)) {
        case SSL_ERROR_WANT_READ:
            return net::wait_for_socket(connection.socket(), net::Readiness::Readable,
                                        connection.deadline());
        case SSL_ERROR_WANT_WRITE:
            return net::wait_for_socket(connection.socket(), net::Readiness::Writable,
                                        connection.deadline());
        default:  // closed (with or without close_notify), TLS error, socket error
            return false;
    }
}

// Completes the handshake and checks that the server's certificate verified.
bool ensure_handshake(AccountConnection& connection) {
    SSL* ssl = connection.ssl();
    while (!SSL_is_init_finished(ssl)) {
        ERR_clear_error();
        const int result = SSL_do_handshake(ssl);
        if (result == 1) break;
        if (!wait_for_engine(connection, result)) return false;
    }
    // SSL_VERIFY_PEER already aborts the handshake on a failed check; this
    // makes sure a certificate was presented and did verify.
    return SSL_get0_peer_certificate(ssl) != nullptr && SSL_get_verify_result(ssl) == X509_V_OK;
}

bool write_all(AccountConnection& connection, std::span<const unsigned char> bytes) {
    while (!bytes.empty()) {
        std::size_t written = 0;
        ERR_clear_error();
        const int result = SSL_write_ex(connection.ssl(), bytes.data(), bytes.size(), &written);
        if (result == 1) {
            if (written == 0) return false;
            bytes = bytes.subspan(written);
        } else if (!wait_for_engine(connection, result)) {
            return false;
        }
    }
    return true;
}

bool read_exact(AccountConnection& connection, std::span<unsigned char> buffer) {
    while (!buffer.empty()) {
        std::size_t read = 0;
        ERR_clear_error();
        const int result = SSL_read_ex(connection.ssl(), buffer.data(), buffer.size(), &read);
        if (result == 1) {
            buffer = buffer.subspan(read);
        } else if (!wait_for_engine(connection, result)) {
            return false;
        }
    }
    return true;
}

}  // namespace

AccountConnection::AccountConnection(net::UniqueSocket socket, net::SslCtxPtr context,
                                     net::SslPtr ssl, net::Deadline deadline)
    : socket_(std::move(socket)),
      context_(std::move(context)),
      ssl_(std::move(ssl)),
      deadline_(deadline) {}

std::optional<AccountConnection> open_account_connection(const AccountEndpoint& endpoint,
                                                         const net::Deadline& deadline) {
    // A host that is no server name never reaches the resolver: a lookup
    // would already send it to the network.
    const auto server_name = parse_server_name(endpoint.host);
    if (!server_name) return std::nullopt;
    // The name's lookup runs on its helper while this thread builds the TLS
    // configuration; the connection waits for whichever ends last.
    auto lookup =
        start_target_lookup(connection_target(endpoint.host, endpoint.port), endpoint.resolver);
    if (!lookup) return std::nullopt;
    auto context = make_tls_client_context(endpoint);
    if (!context) return std::nullopt;

    const auto addresses = lookup->wait_until(deadline);
    if (!addresses) return std::nullopt;
    net::UniqueSocket socket = connect_first(*addresses, endpoint.connect_attempt_limit, deadline);
    if (!socket.valid()) return std::nullopt;

    net::SslPtr ssl = make_tls_client(context.get(), *server_name);
    if (!ssl) return std::nullopt;
    BIO* bio = new_socket_bio(socket.get());
    if (bio == nullptr) return std::nullopt;
    SSL_set_bio(ssl.get(), bio, bio);  // the engine owns the BIO now
    return AccountConnection(std::move(socket), std::move(context), std::move(ssl), deadline);
}

std::optional<AccountConnection> open_account_connection(const AccountEndpoint& endpoint) {
    return open_account_connection(endpoint, net::Deadline::after(endpoint.time_limit));
}

bool write_frame(AccountConnection& connection, std::span<const unsigned char> record) {
    if (record.size() > 0xFFFF'FFFFu) return false;
    const auto prefix = protocol::frame_prefix(static_cast<std::uint32_t>(record.size()));
    return ensure_handshake(connection) && write_all(connection, prefix) &&
           write_all(connection, record);
}

std::optional<protocol::Bytes> read_frame(AccountConnection& connection) {
    std::array<unsigned char, 4> prefix{};
    if (!read_exact(connection, prefix)) return std::nullopt;
    const std::uint32_t length = protocol::parse_frame_prefix(prefix);
    if (length > MAX_REPLY_LENGTH) return std::nullopt;
    protocol::Bytes record(length, 0);
    if (!read_exact(connection, record)) return std::nullopt;
    return record;
}

}  // namespace account_client
