/*
 * Gives tests a blocking client for the account server, from a bare loopback socket up to whole
 * requests. TlsTestConnection::open() connects, optionally sends plain bytes first, and completes
 * a verified TLS handshake; frames with a four-byte length prefix then travel over it. exchange()
 * joins these steps into one request on its own connection, and create_account() and
 * change_password() only encode the record for it. The 20-second socket limits set in
 * connect_loopback() keep each blocking call from hanging a test.
 */
#include "support/tls_test_client.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <csignal>
#include <utility>

#include "support/test_certificates.hpp"

namespace server {

namespace {

// OpenSSL configures TLS 1.3 suites apart from the cipher list of older versions, so
// config.cipher_list does not affect these.
constexpr const char* kTls13Suites =
    "TLS_AES_256_GCM_SHA384:TLS_AES_128_GCM_SHA256:TLS_CHACHA20_POLY1305_SHA256";

SSL_CTX* make_client_context(const TlsClientConfig& config) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (!ctx) return nullptr;
    // The store takes its own reference to the certificate, so this one may be released on return.
    const CertificatePtr anchor = parse_der_certificate(config.trusted_cert_der);
    const bool ok = anchor && X509_STORE_add_cert(SSL_CTX_get_cert_store(ctx), anchor.get()) == 1 &&
                    SSL_CTX_set_min_proto_version(ctx, config.min_version) == 1 &&
                    SSL_CTX_set_max_proto_version(ctx, config.max_version) == 1 &&
                    SSL_CTX_set_ciphersuites(ctx, kTls13Suites) == 1 &&
                    SSL_CTX_set_cipher_list(ctx, config.cipher_list.c_str()) == 1;
    if (!ok) {
        SSL_CTX_free(ctx);
        return nullptr;
    }
    // Makes the handshake fail when the server's certificate does not lead to the one trusted
    // above.
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    return ctx;
}

}  // namespace

net::UniqueSocket connect_loopback(std::uint16_t port, std::uint32_t source_address) {
    // A server that closes first must fail the write, not end the test.
    static const bool sigpipe_ignored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
    (void)sigpipe_ignored;
    net::UniqueSocket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.valid()) return socket;
    const timeval limit{20, 0};
    setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    source.sin_addr.s_addr = htonl(source_address);
    // The source port is left at zero, so the kernel picks a free one.
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0) {
        socket.reset();
        return socket;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        socket.reset();
    return socket;
}

// Peeks without blocking or consuming. Only "nothing to read yet" counts as open: an end of stream
// gives 0, a reset gives another error, and waiting data gives false as well, so expected bytes
// should be read first.
bool still_open(int socket) {
    unsigned char byte;
    return ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) < 0 &&
           (errno == EAGAIN || errno == EWOULDBLOCK);
}

// Collects what the peer sends until it closes; an empty result means it closed without a word.
// The time limit applies to each receive, so a peer that keeps sending can hold this longer than
// 20 seconds.
std::optional<protocol::Bytes> read_until_closed(int socket) {
    protocol::Bytes received;
    unsigned char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
        if (n > 0) {
            received.insert(received.end(), buffer, buffer + n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return std::nullopt;  // 20 s
        return received;  // end of stream or reset
    }
}

std::optional<TlsTestConnection> TlsTestConnection::open(std::uint16_t port,
                                                         const TlsClientConfig& config) {
    net::UniqueSocket socket = connect_loopback(port, config.source_address);
    if (!socket.valid()) return std::nullopt;
    // The preamble goes out in plain text ahead of the handshake, and a partial send counts as a
    // failure.
    if (!config.preamble.empty() &&
        ::send(socket.get(), config.preamble.data(), config.preamble.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(config.preamble.size()))
        return std::nullopt;
    SSL_CTX* ctx = make_client_context(config);
    if (!ctx) return std::nullopt;
    SSL* ssl = SSL_new(ctx);
    // The connection takes ownership before anything is checked, so the failed paths below free
    // the context and session through its destructor, which also copes with a null ssl.
    TlsTestConnection connection(ctx, ssl, std::move(socket));
    // The two name calls do different jobs: one sends "localhost" to the server as SNI, the other
    // makes verification require that name in the certificate.
    if (!ssl || SSL_set_fd(ssl, connection.socket_.get()) != 1 ||
        SSL_set_tlsext_host_name(ssl, "localhost") != 1 || SSL_set1_host(ssl, "localhost") != 1 ||
        SSL_connect(ssl) != 1) {
        // OpenSSL's error queue belongs to the thread, so leftovers from this failure could
        // mislead SSL_get_error on a later connection.
        ERR_clear_error();
        return std::nullopt;
    }
    return connection;
}

TlsTestConnection::TlsTestConnection(SSL_CTX* ctx, SSL* ssl, net::UniqueSocket socket)
    : ctx_(ctx), ssl_(ssl), socket_(std::move(socket)) {}

// The source is left with null pointers, so its destructor frees nothing; open() relies on this
// when it returns its local connection.
TlsTestConnection::TlsTestConnection(TlsTestConnection&& other) noexcept
    : ctx_(std::exchange(other.ctx_, nullptr)),
      ssl_(std::exchange(other.ssl_, nullptr)),
      socket_(std::move(other.socket_)) {}

// SSL_free sends no close_notify, so the server sees the bare TCP close, which follows when
// socket_ is destroyed after this body.
TlsTestConnection::~TlsTestConnection() {
    SSL_free(ssl_);
    SSL_CTX_free(ctx_);
}

bool TlsTestConnection::write(std::span<const unsigned char> bytes) {
    std::size_t written = 0;
    const bool ok =
        SSL_write_ex(ssl_, bytes.data(), bytes.size(), &written) == 1 && written == bytes.size();
    ERR_clear_error();
    return ok;
}

bool TlsTestConnection::write_frame(std::span<const unsigned char> record) {
    const auto prefix = protocol::frame_prefix(static_cast<std::uint32_t>(record.size()));
    return write(prefix) && write(record);
}

// One SSL read returns at most one TLS record's data, so a frame may need several. On false, part
// of out may already be filled.
bool TlsTestConnection::read_exact(unsigned char* out, std::size_t size) {
    std::size_t filled = 0;
    while (filled < size) {
        std::size_t got = 0;
        if (SSL_read_ex(ssl_, out + filled, size - filled, &got) != 1) {
            ERR_clear_error();
            return false;
        }
        filled += got;
    }
    return true;
}

std::optional<protocol::Bytes> TlsTestConnection::read_frame() {
    std::array<unsigned char, 4> prefix{};
    if (!read_exact(prefix.data(), prefix.size())) return std::nullopt;
    const std::uint32_t length = protocol::parse_frame_prefix(prefix);
    // Checked before the allocation, as four stray bytes could announce almost 4 GiB. A length of
    // exactly 65536 still passes.
    if (length > 65536) return std::nullopt;  // no reply of this server is that long
    protocol::Bytes record(length);
    if (!read_exact(record.data(), record.size())) return std::nullopt;
    return record;
}

// Waits for the server to end the connection. A proper TLS close and a reset both count as closed;
// a byte of data or a timeout does not.
bool TlsTestConnection::closed_without_data() {
    unsigned char byte = 0;
    std::size_t got = 0;
    const int result = SSL_read_ex(ssl_, &byte, 1, &got);
    // errno is saved at once because later calls may change it, and SSL_get_error has to run
    // before the queue is cleared, since it looks there.
    const int saved_errno = errno;
    const int error = SSL_get_error(ssl_, result);
    ERR_clear_error();
    if (result == 1) return false;
    // The 20 s receive limit shows up as a retry or as a failed call with EAGAIN.
    const bool timed_out =
        error == SSL_ERROR_WANT_READ ||
        (error == SSL_ERROR_SYSCALL && (saved_errno == EAGAIN || saved_errno == EWOULDBLOCK));
    return !timed_out;
}

// Opens a connection, sends one record and reads one reply; the connection closes on return.
// Nothing comes back if any step fails, so a refused connection and a missing reply look the same
// to the caller.
std::optional<protocol::AccountResponse> exchange(std::uint16_t port, const TlsClientConfig& config,
                                                  std::span<const unsigned char> record) {
    auto connection = TlsTestConnection::open(port, config);
    if (!connection || !connection->write_frame(record)) return std::nullopt;
    const auto reply = connection->read_frame();
    if (!reply) return std::nullopt;
    return protocol::decode_account_response(*reply);
}

std::optional<protocol::AccountResponse> create_account(std::uint16_t port,
                                                        const TlsClientConfig& config,
                                                        std::string_view username,
                                                        std::string_view password) {
    return exchange(port, config, protocol::encode_create_account_request(username, password));
}

// Both passwords travel in the one record, so a change needs no earlier request on the same
// connection.
std::optional<protocol::AccountResponse> change_password(std::uint16_t port,
                                                         const TlsClientConfig& config,
                                                         std::string_view username,
                                                         std::string_view old_password,
                                                         std::string_view new_password) {
    return exchange(port, config,
                    protocol::encode_change_password_request(username, old_password, new_password));
}

}  // namespace server
