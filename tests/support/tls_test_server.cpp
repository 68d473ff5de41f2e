#include "support/tls_test_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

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
    for (std::size_t i = 0; i + 1 < length; i += 2)
        hello.cipher_suites.push_back(static_cast<std::uint16_t>(data[i] << 8 | data[i + 1]));
    int* types = nullptr;
    std::size_t count = 0;
    if (SSL_client_hello_get1_extensions_present(ssl, &types, &count) == 1) {
        for (std::size_t i = 0; i < count; ++i) {
            hello.extension_types.push_back(types[i]);
            const unsigned char* ext = nullptr;
            std::size_t ext_length = 0;
            if (SSL_client_hello_get0_ext(ssl, static_cast<unsigned>(types[i]), &ext,
                                          &ext_length) == 1)
                hello.extensions[types[i]] = protocol::Bytes(ext, ext + ext_length);
        }
        OPENSSL_free(types);
    }
    return SSL_CLIENT_HELLO_SUCCESS;
}

void set_socket_timeouts(int fd) {
    timeval tv{};
    tv.tv_sec = std::chrono::duration_cast<std::chrono::seconds>(kSocketTimeout).count();
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool ssl_read_exact(SSL* ssl, unsigned char* out, std::size_t length) {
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
    if (length > length_limit) return false;
    protocol::Bytes record(length);
    if (!ssl_read_exact(ssl_, record.data(), record.size())) return false;
    seen_.request = std::move(record);
    return true;
}

bool ServerConnection::send(std::span<const unsigned char> bytes) {
    std::size_t written = 0;
    return bytes.empty() || SSL_write_ex(ssl_, bytes.data(), bytes.size(), &written) == 1;
}

void ServerConnection::send_slowly(std::span<const unsigned char> bytes,
                                   std::chrono::milliseconds pause,
                                   std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (unsigned char byte : bytes) {
        std::this_thread::sleep_for(pause);
        if (std::chrono::steady_clock::now() > end || !send({&byte, 1})) return;
    }
}

void ServerConnection::send_close_notify() {
    SSL_shutdown(ssl_);
}

ServerConnection::ClientEnd ServerConnection::wait_for_client_close(
    std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    unsigned char sink[4096];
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

TlsTestServer::TlsTestServer(ServerOptions options, ServerBehaviour behaviour)
    : options_(std::move(options)), behaviour_(std::move(behaviour)) {
    context_ = SSL_CTX_new(TLS_server_method());
    require(context_ != nullptr, "context");
    require(SSL_CTX_use_certificate(context_, options_.identity.certificate.get()) == 1 &&
                SSL_CTX_use_PrivateKey(context_, options_.identity.key.get()) == 1,
            "identity");
    for (const auto& extra : options_.chain)
        require(SSL_CTX_add1_chain_cert(context_, extra.get()) == 1, "chain");
    if (options_.min_version) SSL_CTX_set_min_proto_version(context_, options_.min_version);
    if (options_.max_version) SSL_CTX_set_max_proto_version(context_, options_.max_version);
    if (!options_.tls12_ciphers.empty())
        require(SSL_CTX_set_cipher_list(context_, options_.tls12_ciphers.c_str()) == 1, "ciphers");
    SSL_CTX_set_dh_auto(context_, 1);
    if (options_.request_client_certificate)
        SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, [](int, X509_STORE_CTX*) { return 1; });

    listener_ =
        ::socket(options_.listen_on_ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    require(listener_ >= 0, "socket");
    sockaddr_storage address{};
    socklen_t length;
    if (options_.listen_on_ipv6) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
        v6->sin6_family = AF_INET6;
        v6->sin6_addr = in6addr_loopback;
        length = sizeof *v6;
    } else {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
        v4->sin_family = AF_INET;
        v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof *v4;
    }
    require(::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) == 0, "bind");
    require(::listen(listener_, 16) == 0, "listen");
    require(::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0,
            "getsockname");
    port_ = ntohs(options_.listen_on_ipv6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                          : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    if (options_.connections)
        observations_.reserve(static_cast<std::size_t>(*options_.connections));
    thread_ = std::thread([this] { serve(); });
}

TlsTestServer::~TlsTestServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
    SSL_CTX_free(context_);
}

const std::vector<ServerObservations>& TlsTestServer::finish() {
    if (!options_.connections) stop_ = true;
    if (thread_.joinable()) thread_.join();
    return observations_;
}

void TlsTestServer::serve() {
    // A client that goes away must not end the test program: the signal of a
    // write to a closed socket stays pending on this thread and dies with it.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);

    const auto give_up = std::chrono::steady_clock::now() + kAcceptTimeout;
    const auto more_to_serve = [&] {
        if (!options_.connections) return true;  // until stopped
        return static_cast<int>(observations_.size()) < *options_.connections &&
               std::chrono::steady_clock::now() < give_up;
    };
    while (!stop_ && more_to_serve()) {
        pollfd entry{listener_, POLLIN, 0};
        if (::poll(&entry, 1, 20) <= 0) continue;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        serve_connection(fd);
        ::close(fd);
    }
}

void TlsTestServer::serve_connection(int fd) {
    set_socket_timeouts(fd);
    ServerObservations& seen = observations_.emplace_back();
    SSL_CTX_set_client_hello_cb(context_, client_hello_callback, &seen.client_hello);
    SSL* ssl = SSL_new(context_);
    require(ssl != nullptr && SSL_set_fd(ssl, fd) == 1, "connection");
    if (SSL_accept(ssl) == 1) {
        seen.handshake_completed = true;
        seen.protocol_version = SSL_get_version(ssl);
        seen.cipher = SSL_CIPHER_standard_name(SSL_get_current_cipher(ssl));
        seen.client_sent_certificate = SSL_get0_peer_certificate(ssl) != nullptr;
        ServerConnection connection(ssl, seen);
        behaviour_(connection);
    }
    SSL_free(ssl);
    ERR_clear_error();
}

AccountEndpoint test_endpoint(std::uint16_t port, protocol::Bytes anchor_der,
                              std::chrono::milliseconds deadline) {
    AccountEndpoint endpoint;
    endpoint.host = "localhost";
    endpoint.port = port;
    endpoint.certificate_der = std::move(anchor_der);
    endpoint.connect_timeout = std::chrono::seconds(5);
    endpoint.exchange_deadline = deadline;
    return endpoint;
}

protocol::Bytes framed(const protocol::Bytes& record) {
    protocol::Bytes frame(4 + record.size());
    const auto prefix = protocol::frame_prefix(static_cast<std::uint32_t>(record.size()));
    std::copy(prefix.begin(), prefix.end(), frame.begin());
    std::copy(record.begin(), record.end(), frame.begin() + 4);
    return frame;
}

ServerBehaviour answer_with(protocol::Bytes bytes, bool close_notify) {
    return [bytes = std::move(bytes), close_notify](ServerConnection& connection) {
        if (!connection.read_request()) return;
        connection.send(bytes);
        if (close_notify) connection.send_close_notify();
    };
}

ServerBehaviour reply(bool success, std::string message) {
    return answer_with(framed(protocol::encode_account_response(success, message)));
}
