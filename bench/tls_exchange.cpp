/*
 * Sends one account request over a fresh TLS connection and returns the server's decoded answer. A
 * caller loads a DER certificate, builds a client context from it, frames a request and passes
 * both to the exchange, which connects, shakes hands, writes the frame and reads one reply frame.
 * The outer frame length is 4 bytes big-endian, while text lengths inside a record are 8 bytes
 * little-endian, so the two must not be mixed. Nothing is kept between calls: the context stays
 * the caller's, and each exchange opens and closes its own socket.
 */
#include "tls_exchange.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace bench {

namespace {

// The length comes first, lowest byte first: "bench" becomes 05, seven zero bytes, then its five
// letters. The size is widened to 64 bits before shifting, so the shift by 56 is defined even
// where size_t has 32.
void append_text(std::string& out, const std::string& text) {
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>(std::uint64_t{text.size()} >> (8 * i)));
    out += text;
}

// The prefix counts the record alone, not its own four bytes: a 300-byte record starts 00 00 01
// 2C.
std::string framed(const std::string& record) {
    const auto n = static_cast<std::uint32_t>(record.size());
    std::string frame{static_cast<char>(n >> 24), static_cast<char>(n >> 16),
                      static_cast<char>(n >> 8), static_cast<char>(n)};
    return frame + record;
}

// SSL_read may hand over less than was asked, so the loop goes on until the whole size is there.
// False means a closed connection, an error or the receive timeout, and `out` may then be partly
// filled.
bool read_exactly(SSL* ssl, unsigned char* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const int n = SSL_read(ssl, out + done, static_cast<int>(size - done));
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The reply record: a flag byte, then the message as one text.
std::optional<Reply> decode_reply(const std::vector<unsigned char>& record) {
    // Nine bytes are the flag and the 8-byte length. Checking them first keeps the indexing below
    // in range and the subtraction of 9 from wrapping.
    if (record.size() < 9 || record[0] > 1) return std::nullopt;
    std::uint64_t length = 0;
    for (int i = 0; i < 8; ++i) length |= std::uint64_t{record[1 + i]} << (8 * i);
    // The 9 is taken from the size, not added to the length, because a huge length would wrap.
    // Bytes after the message are tolerated: 12 bytes with length 2 leave one unused.
    if (length > record.size() - 9) return std::nullopt;
    return Reply{record[0] == 1,
                 std::string(record.begin() + 9, record.begin() + 9 + static_cast<long>(length))};
}

}  // namespace

// A file that cannot be opened gives an empty vector, which make_client_context then turns into
// null.
std::vector<unsigned char> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The caller owns the returned context and releases it with SSL_CTX_free.
SSL_CTX* make_client_context(const std::vector<unsigned char>& der) {
    // d2i_X509 moves the pointer it is given, so it gets a copy.
    const unsigned char* p = der.data();
    X509* anchor = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    SSL_CTX* ctx = anchor ? SSL_CTX_new(TLS_client_method()) : nullptr;
    if (!ctx) {
        X509_free(anchor);
        return nullptr;
    }
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(ctx, TLS1_3_VERSION);
    // This call sets the TLS 1.3 suites and the next one those of TLS 1.2; each leaves the other's
    // list alone.
    SSL_CTX_set_ciphersuites(
        ctx, "TLS_AES_256_GCM_SHA384:TLS_AES_128_GCM_SHA256:TLS_CHACHA20_POLY1305_SHA256");
    SSL_CTX_set_cipher_list(ctx,
                            "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-ECDSA-AES128-GCM-SHA256:"
                            "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-AES256-GCM-SHA384:"
                            "ECDHE-RSA-AES128-GCM-SHA256:ECDHE-RSA-CHACHA20-POLY1305");
    SSL_CTX_set1_groups_list(ctx, "X25519:P-256:P-384");
    // With no tickets and no session cache, each exchange pays for a full handshake.
    SSL_CTX_set_options(ctx, SSL_OP_NO_TICKET | SSL_OP_NO_RENEGOTIATION);
    SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    // The store takes its own reference, so the local one can be freed straight after.
    X509_STORE_add_cert(SSL_CTX_get_cert_store(ctx), anchor);
    X509_free(anchor);
    return ctx;
}

std::string create_account_frame(const std::string& username, const std::string& password) {
    std::string record;
    append_text(record, username);
    append_text(record, password);
    return framed(record);
}

// The texts carry no tags: their order gives them their meaning, and three instead of two is all
// that sets this record apart from an account creation.
std::string change_password_frame(const std::string& username, const std::string& old_password,
                                  const std::string& new_password) {
    std::string record;
    append_text(record, username);
    append_text(record, old_password);
    append_text(record, new_password);
    return framed(record);
}

namespace {

// A new socket to `address`, set up as every exchange wants it and connected;
// -1 on failure.
int connect_to(const sockaddr* address, socklen_t size, const ExchangeOptions& options) {
    const int fd = socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // Bounded: a server that stops answering ends the exchange, not the loop.
    const timeval limit{30, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    // Set before connecting, because on Linux the send timeout bounds connect as well.
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    // The handshake's last flight and the request go out as two writes: without
    // this, Nagle's algorithm holds the request until the server's delayed ACK.
    const int on = 1;
    if (!options.nagle) setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    bool bound = true;
    // The source is in host byte order, so 0x7F000002 means 127.0.0.2. Its port stays 0 for the
    // kernel to choose, and an IPv6 target ignores the option.
    if (options.source_address != 0 && address->sa_family == AF_INET) {
        sockaddr_in source{};
        source.sin_family = AF_INET;
        source.sin_addr.s_addr = htonl(options.source_address);
        bound = bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) == 0;
    }
    if (bound && connect(fd, address, size) == 0) return fd;
    close(fd);
    return -1;
}

int connect_to_server(const ExchangeOptions& options) {
    if (!options.resolve_host) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(options.port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return connect_to(reinterpret_cast<sockaddr*>(&address), sizeof address, options);
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo("localhost", std::to_string(options.port).c_str(), &hints, &found) != 0)
        return -1;
    int fd = -1;
    // The first address that connects ends the loop. If ::1 refuses, connect_to has already closed
    // that socket and the next address is tried.
    for (const addrinfo* a = found; a && fd < 0; a = a->ai_next)
        if (a->ai_family == AF_INET || a->ai_family == AF_INET6)
            fd = connect_to(a->ai_addr, a->ai_addrlen, options);
    freeaddrinfo(found);
    return fd;
}

}  // namespace

std::optional<Reply> exchange(SSL_CTX* ctx, const ExchangeOptions& options,
                              const std::string& frame) {
    const int fd = connect_to_server(options);
    if (fd < 0) return std::nullopt;
    std::optional<Reply> reply;
    SSL* ssl = nullptr;
    // The first step that fails skips the rest and falls through to the shared cleanup. The host
    // name must be set before SSL_connect, which sends it and checks the certificate against it.
    if ((ssl = SSL_new(ctx)) != nullptr && SSL_set1_host(ssl, "localhost") == 1 &&
        SSL_set_tlsext_host_name(ssl, "localhost") == 1 && SSL_set_fd(ssl, fd) == 1 &&
        SSL_connect(ssl) == 1 &&
        SSL_write(ssl, frame.data(), static_cast<int>(frame.size())) ==
            static_cast<int>(frame.size())) {
        unsigned char prefix[4];
        if (read_exactly(ssl, prefix, 4)) {
            const std::uint32_t length = std::uint32_t{prefix[0]} << 24 |
                                         std::uint32_t{prefix[1]} << 16 |
                                         std::uint32_t{prefix[2]} << 8 | prefix[3];
            std::vector<unsigned char> record(length);
            if (length >= 1 && length <= 65536 && read_exactly(ssl, record.data(), length))
                reply = decode_reply(record);
        }
    }
    // SSL_free accepts null, and SSL_set_fd leaves the socket with its caller, hence the separate
    // close. OpenSSL's error queue belongs to the thread, so leftovers would confuse a later
    // call's error check.
    SSL_free(ssl);
    close(fd);
    ERR_clear_error();
    return reply;
}

}  // namespace bench
