/*
 * Runs a TLS server on a loopback port, with one background thread that takes connections one
 * after another. Each connection carries one length-prefixed request, which is decoded, recorded
 * and then answered at once, after release(), or not at all, depending on the answer mode. The
 * test's threads and the server thread share the recorded requests, the reply, the counters and
 * the flags under mutex_, and changed_ wakes whoever waits on them. The constructor returns with
 * the port already listening, and the destructor ends a held connection before it joins the
 * thread.
 */
#include "account_test_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {

// Bounds each single receive or send on an accepted socket, not the whole exchange. Without it, a
// client that connects and stays silent would hold the server thread, and with it the destructor's
// join.
constexpr auto kSocketTimeout = std::chrono::seconds(5);

void require(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("account test server: ") + what);
}

// SSL_read_ex may deliver fewer bytes than asked for, for instance at the end of a TLS record, so
// the loop goes on until length is used up. A close, a timeout and an error all give false.
bool read_exact(SSL* ssl, unsigned char* out, std::size_t length) {
    while (length > 0) {
        std::size_t got = 0;
        if (SSL_read_ex(ssl, out, length, &got) != 1) return false;
        out += got;
        length -= got;
    }
    return true;
}

// One call is enough: on a blocking socket without partial-write mode, SSL_write_ex succeeds only
// once all the bytes are written.
bool write_all(SSL* ssl, const Bytes& bytes) {
    std::size_t written = 0;
    return SSL_write_ex(ssl, bytes.data(), bytes.size(), &written) == 1;
}

// The certificate is passed as both issuer and subject because it signs itself. X509_add_ext
// stores a copy, so the extension made here must still be freed.
void add_extension(X509* certificate, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    require(extension != nullptr && X509_add_ext(certificate, extension, -1) == 1, "extension");
    X509_EXTENSION_free(extension);
}

}  // namespace

// The server's key and its self-signed certificate for "localhost".
struct AccountTestServer::Tls {
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    SSL_CTX* context = nullptr;

    Tls() {
        key = EVP_EC_gen("P-256");
        certificate = X509_new();
        require(key != nullptr && certificate != nullptr, "key");
        // The field counts from zero, so 2 means X.509 version 3, the version that allows
        // extensions.
        X509_set_version(certificate, 2);
        unsigned char serial[8];
        require(RAND_bytes(serial, sizeof serial) == 1, "serial");
        // Clearing the top bit keeps the serial positive in DER without an extra zero byte in
        // front: a first byte of 0xFF becomes 0x7F.
        serial[0] &= 0x7F;
        BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
        BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate));
        BN_free(number);
        X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
        X509_set_issuer_name(certificate, name);
        X509_set_pubkey(certificate, key);
        add_extension(certificate, NID_subject_alt_name, "DNS:localhost");
        // The signature covers all the fields set above, so any change to the certificate has to
        // come before this line. X509_sign returns the signature's length, hence the test for more
        // than zero.
        require(X509_sign(certificate, key, EVP_sha256()) > 0, "sign");

        context = SSL_CTX_new(TLS_server_method());
        require(context != nullptr && SSL_CTX_use_certificate(context, certificate) == 1 &&
                    SSL_CTX_use_PrivateKey(context, key) == 1,
                "context");
    }
    ~Tls() {
        SSL_CTX_free(context);
        X509_free(certificate);
        EVP_PKEY_free(key);
    }
    Bytes certificate_der() const {
        unsigned char* out = nullptr;
        // Given a null pointer, i2d_X509 allocates the buffer itself, so it is copied into der and
        // then released with OPENSSL_free.
        const int length = i2d_X509(certificate, &out);
        require(length > 0, "DER");
        Bytes der(out, out + length);
        OPENSSL_free(out);
        return der;
    }
};

AccountTestServer::AccountTestServer(Answer answer)
    : tls_(std::make_unique<Tls>()), answer_(answer) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    require(listener_ >= 0, "socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port is still zero here, so the system picks a free one, and getsockname below reads it
    // back into address.
    require(::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) == 0, "bind");
    require(::listen(listener_, 16) == 0, "listen");
    require(::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0,
            "getsockname");
    port_ = ntohs(address.sin_port);
    // Started last, because serve() uses the listener and the TLS context at once. A client that
    // connects earlier waits in the listen backlog.
    thread_ = std::thread([this] { serve(); });
}

AccountTestServer::~AccountTestServer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // The listener is closed only after the join, so the thread never polls a descriptor that is
    // closed or already reused.
    thread_.join();
    ::close(listener_);
}

// The host name has to match the certificate's "DNS:localhost" entry, and the certificate itself
// goes along for the client to check against.
AccountEndpoint AccountTestServer::endpoint(std::chrono::milliseconds exchange_deadline) const {
    AccountEndpoint endpoint;
    endpoint.host = "localhost";
    endpoint.port = port_;
    endpoint.certificate_der = tls_->certificate_der();
    endpoint.connect_timeout = std::chrono::seconds(5);
    endpoint.exchange_deadline = exchange_deadline;
    return endpoint;
}

// The reply is read when it is encoded, not when the request arrives, so a call made while a
// request is held still changes its answer.
void AccountTestServer::set_reply(bool success, std::string message) {
    std::lock_guard lock(mutex_);
    reply_success_ = success;
    reply_message_ = std::move(message);
}

void AccountTestServer::release() {
    {
        std::lock_guard lock(mutex_);
        released_ = true;
    }
    changed_.notify_all();
}

// Counts all requests since the start, not new ones, so a second wait needs a higher count.
// Returns false if the bound passes first.
bool AccountTestServer::wait_for_requests(std::size_t count, std::chrono::seconds bound) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, bound, [&] { return requests_.size() >= count; });
}

std::vector<DecodedRequest> AccountTestServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// A reply counts once its write has succeeded, which does not mean the client has read it.
bool AccountTestServer::wait_for_replies(std::size_t count, std::chrono::seconds bound) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, bound, [&] { return replies_ >= count; });
}

void AccountTestServer::serve() {
    // A client that has gone away must not end the test program.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    // The mask applies to this thread only. A write to a closed connection then fails with an
    // error, and write_all returns false.
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);

    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
        }
        pollfd entry{listener_, POLLIN, 0};
        // Nothing wakes this poll, so its 20 ms limit sets how soon an idle server notices
        // stopping_.
        if (::poll(&entry, 1, 20) <= 0) continue;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        serve_connection(fd);
        ::close(fd);
    }
}

void AccountTestServer::serve_connection(int fd) {
    timeval limit{};
    limit.tv_sec = kSocketTimeout.count();
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    SSL* ssl = SSL_new(tls_->context);
    require(ssl != nullptr && SSL_set_fd(ssl, fd) == 1, "connection");

    unsigned char prefix[4];
    if (SSL_accept(ssl) == 1 && read_exact(ssl, prefix, sizeof prefix)) {
        Bytes record(parse_frame_prefix(std::span<const unsigned char, 4>(prefix, 4)));
        std::optional<DecodedRequest> request;
        // A record of up to 65536 bytes is read. A longer, cut-off or undecodable one leaves
        // request empty, and the connection ends with no entry and no reply.
        if (record.size() <= 64 * 1024 && read_exact(ssl, record.data(), record.size()))
            request = decode_account_request(record);
        if (request) {
            std::unique_lock lock(mutex_);
            // Recorded and announced before the wait, so a test can see the request while its
            // reply is still held.
            requests_.push_back(std::move(*request));
            changed_.notify_all();
            // Held and silent connections wait here; the destructor ends the wait.
            changed_.wait(lock, [&] {
                return stopping_ || answer_ == Answer::AtOnce ||
                       (answer_ == Answer::WhenReleased && released_);
            });
            if (!stopping_) {
                const Bytes reply = encode_account_response(reply_success_, reply_message_);
                // The reply is already encoded, so the lock is dropped for the write. Otherwise a
                // slow client would block the test's calls to requests() or release().
                lock.unlock();
                const auto head = frame_prefix(static_cast<std::uint32_t>(reply.size()));
                Bytes frame(head.begin(), head.end());
                frame.insert(frame.end(), reply.begin(), reply.end());
                const bool written = write_all(ssl, frame);
                lock.lock();
                if (written) ++replies_;
                changed_.notify_all();
            }
        }
    }
    SSL_free(ssl);
    // OpenSSL's error queue belongs to the thread, so errors from a failed handshake would
    // otherwise carry over into the next connection.
    ERR_clear_error();
}
