/*
 * Runs a TLS server on one background thread, which accepts connections in turn, shakes hands and
 * hands each completed one to the test's behaviour. Every accepted connection gets a record that
 * the ClientHello callback, the handshake code and ServerConnection fill in. The records belong to
 * that thread until finish() has joined it, so they need no lock. The functions at the end build
 * client endpoints, frames and ready-made behaviours.
 */
#include "support/tls_test_server.hpp"

#include <openssl/err.h>

#include <stdexcept>

using account_client::AccountEndpoint;

namespace {

constexpr auto kSocketTimeout = std::chrono::seconds(5);
constexpr auto kAcceptTimeout = std::chrono::seconds(20);

void require(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test server: ") + what);
}

int client_hello_callback(SSL* ssl, int*, void* arg) {
    auto& hello = *static_cast<ClientHelloRecord*>(arg);
    const unsigned char* data = nullptr;
    const std::size_t length = SSL_client_hello_get0_ciphers(ssl, &data);
    // Each suite is two bytes, high byte first: 0x13 0x01 becomes 0x1301. The bound skips an odd
    // last byte.
    for (std::size_t i = 0; i + 1 < length; i += 2)
        hello.cipher_suites.push_back(static_cast<std::uint16_t>(data[i] << 8 | data[i + 1]));
    int* types = nullptr;
    std::size_t count = 0;
    if (SSL_client_hello_get1_extensions_present(ssl, &types, &count) == 1) {
        for (std::size_t i = 0; i < count; ++i) {
            hello.extension_types.push_back(types[i]);
            const unsigned char* ext = nullptr;
            std::size_t ext_length = 0;
            // OpenSSL keeps ownership of the extension's bytes, so they are copied to outlive the
            // handshake.
            if (SSL_client_hello_get0_ext(ssl, static_cast<unsigned>(types[i]), &ext,
                                          &ext_length) == 1)
                hello.extensions[types[i]] = protocol::Bytes(ext, ext + ext_length);
        }
        // Unlike the cipher and extension data, this array was allocated for the caller.
        OPENSSL_free(types);
    }
    return SSL_CLIENT_HELLO_SUCCESS;
}

bool ssl_read_exact(SSL* ssl, unsigned char* out, std::size_t length) {
    // One read may return less than asked, for instance when the data spans several TLS records. A
    // length of zero succeeds without reading, so an empty request is accepted.
    while (length > 0) {
        std::size_t got = 0;
        if (SSL_read_ex(ssl, out, length, &got) != 1) return false;
        out += got;
        length -= got;
    }
    return true;
}

}  // namespace

bool ServerConnection::read_request(std::size_t length_limit) {
    unsigned char prefix[4];
    if (!ssl_read_exact(ssl_, prefix, 4)) return false;
    const std::uint32_t length =
        protocol::parse_frame_prefix(std::span<const unsigned char, 4>(prefix, 4));
    // Checked before the buffer is allocated, so that an announced length alone cannot claim the
    // memory.
    if (length > length_limit) return false;
    protocol::Bytes record(length);
    if (!ssl_read_exact(ssl_, record.data(), record.size())) return false;
    // Stored only once complete; after a failed read the earlier value, or none, remains.
    seen_.request = std::move(record);
    return true;
}

bool ServerConnection::send(std::span<const unsigned char> bytes) {
    std::size_t written = 0;
    // Partial writes are not enabled on the context, so success means that all the bytes were
    // written.
    return bytes.empty() || SSL_write_ex(ssl_, bytes.data(), bytes.size(), &written) == 1;
}

void ServerConnection::send_slowly(std::span<const unsigned char> bytes,
                                   std::chrono::milliseconds pause,
                                   std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (unsigned char byte : bytes) {
        std::this_thread::sleep_for(pause);
        // The limit is checked after the pause, so the call can overrun it by a pause and one
        // blocked write. Each byte goes out as a TLS record of its own.
        if (std::chrono::steady_clock::now() > end || !send({&byte, 1})) return;
    }
}

void ServerConnection::send_close_notify() {
    // A single call sends our close_notify without waiting for the client's, so
    // wait_for_client_close() can still read afterwards.
    SSL_shutdown(ssl_);
}

ServerConnection::ClientEnd ServerConnection::wait_for_client_close(
    std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    unsigned char sink[4096];
    // The time is checked only between reads, and a silent client holds one for up to
    // kSocketTimeout, so a limit of 1 s can take about 5 s to report StillOpen.
    while (std::chrono::steady_clock::now() < end) {
        std::size_t got = 0;
        if (SSL_read_ex(ssl_, sink, sizeof sink, &got) == 1) continue;
        // A read that timed out (SO_RCVTIMEO) asks to be retried; anything
        // else means that the client is gone.
        switch (SSL_get_error(ssl_, 0)) {
            case SSL_ERROR_WANT_READ:
                continue;
            case SSL_ERROR_ZERO_RETURN:
                return ClientEnd::CloseNotify;
            default:
                return ClientEnd::Closed;
        }
    }
    return ClientEnd::StillOpen;
}

TlsTestServer::TlsTestServer(TestServerOptions options, ServerBehaviour behaviour)
    : options_(std::move(options)),
      behaviour_(std::move(behaviour)),
      listener_(options_.listen_on_ipv6 ? AF_INET6 : AF_INET, 16) {
    context_ = SSL_CTX_new(TLS_server_method());
    require(context_ != nullptr, "context");
    // The certificate goes in first, so that OpenSSL can check the key against it.
    require(SSL_CTX_use_certificate(context_, options_.identity.certificate.get()) == 1 &&
                SSL_CTX_use_PrivateKey(context_, options_.identity.key.get()) == 1,
            "identity");
    for (const auto& extra : options_.chain)
        require(SSL_CTX_add1_chain_cert(context_, extra.get()) == 1, "chain");
    if (options_.min_version) SSL_CTX_set_min_proto_version(context_, options_.min_version);
    if (options_.max_version) SSL_CTX_set_max_proto_version(context_, options_.max_version);
    // This list governs TLS 1.2 and older; the TLS 1.3 suites are set separately and stay as they
    // are.
    if (!options_.tls12_ciphers.empty())
        require(SSL_CTX_set_cipher_list(context_, options_.tls12_ciphers.c_str()) == 1, "ciphers");
    SSL_CTX_set_dh_auto(context_, 1);
    // The callback accepts any certificate, so the handshake goes on and the certificate is merely
    // recorded. A client that sends none gets through too.
    if (options_.request_client_certificate)
        SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, [](int, X509_STORE_CTX*) { return 1; });

    if (options_.connections)
        observations_.reserve(static_cast<std::size_t>(*options_.connections));
    // Started last, because serve() uses the context, the listener and the options at once.
    thread_ = std::thread([this] { serve(); });
}

TlsTestServer::~TlsTestServer() {
    // The flag must be set before the join, or a server without a count would never end. The
    // context is freed only after the thread has stopped using it.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    SSL_CTX_free(context_);
}

const std::vector<ServerObservations>& TlsTestServer::finish() {
    // With a count the flag stays clear, so that connections still to come are served before the
    // join returns.
    if (!options_.connections) stop_ = true;
    if (thread_.joinable()) thread_.join();
    return observations_;
}

void TlsTestServer::serve() {
    // A client that goes away must not end the test program.
    test_support::keep_broken_pipes_from_ending_this_thread();

    // One deadline for the whole run, not for each connection, and used only when there is a
    // count.
    const auto give_up = std::chrono::steady_clock::now() + kAcceptTimeout;
    const auto more_to_serve = [&] {
        if (!options_.connections) return true;  // until stopped
        return static_cast<int>(observations_.size()) < *options_.connections &&
               std::chrono::steady_clock::now() < give_up;
    };
    while (!stop_ && more_to_serve()) {
        // The short wait lets the loop look at stop_ about every 20 ms while no client comes.
        const net::UniqueSocket connection =
            listener_.accept(std::chrono::milliseconds(20), kSocketTimeout);
        if (connection.valid()) serve_connection(connection.get());
    }
}

void TlsTestServer::serve_connection(net::NativeSocket socket) {
    // Added before the handshake, so a failed one also counts towards the number of connections.
    // The reference stays valid because the next record is added only after this call returns.
    ServerObservations& seen = observations_.emplace_back();
    // The context is shared, so the callback's target is set anew for each connection; this works
    // because they are served one at a time.
    SSL_CTX_set_client_hello_cb(context_, client_hello_callback, &seen.client_hello);
    SSL* ssl = SSL_new(context_);
    require(ssl != nullptr && SSL_set_fd(ssl, test_support::openssl_fd(socket)) == 1, "connection");
    if (SSL_accept(ssl) == 1) {
        seen.handshake_completed = true;
        seen.protocol_version = SSL_get_version(ssl);
        seen.cipher = SSL_CIPHER_standard_name(SSL_get_current_cipher(ssl));
        seen.client_sent_certificate = SSL_get0_peer_certificate(ssl) != nullptr;
        ServerConnection connection(ssl, seen);
        behaviour_(connection);
    }
    // This sends no close_notify; a behaviour that wants one must send it itself. The socket stays
    // open until its owner in serve() closes it.
    SSL_free(ssl);
    // The error queue belongs to the thread, and leftovers would mislead SSL_get_error() on the
    // next connection.
    ERR_clear_error();
}

AccountEndpoint test_endpoint(std::uint16_t port, protocol::Bytes anchor_der,
                              std::chrono::milliseconds time_limit) {
    AccountEndpoint endpoint;
    endpoint.host = "localhost";
    endpoint.port = port;
    endpoint.certificate_der = std::move(anchor_der);
    endpoint.connect_attempt_limit = std::chrono::seconds(5);
    endpoint.time_limit = time_limit;
    return endpoint;
}

protocol::Bytes framed(const protocol::Bytes& record) {
    // The prefix counts the record alone: 10 bytes of record give a frame of 14 with a prefix of
    // 10.
    protocol::Bytes frame(4 + record.size());
    const auto prefix = protocol::frame_prefix(static_cast<std::uint32_t>(record.size()));
    std::copy(prefix.begin(), prefix.end(), frame.begin());
    std::copy(record.begin(), record.end(), frame.begin() + 4);
    return frame;
}

ServerBehaviour answer_with(protocol::Bytes bytes, bool close_notify) {
    // The behaviour owns its bytes, so it can answer any number of connections after answer_with()
    // has returned.
    return [bytes = std::move(bytes), close_notify](ServerConnection& connection) {
        if (!connection.read_request()) return;
        connection.send(bytes);
        if (close_notify) connection.send_close_notify();
    };
}

ServerBehaviour reply(bool success, std::string message) {
    // close_notify keeps its default of false, so the client sees the connection close without
    // one.
    return answer_with(framed(protocol::encode_account_response(success, message)));
}
