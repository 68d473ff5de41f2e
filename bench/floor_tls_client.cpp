// The exchange floor: a bare OpenSSL client loop. Each exchange connects to
// 127.0.0.1, runs the same TLS handshake as the launcher's client (TLS 1.2 to
// 1.3, the same suites and groups, the server's certificate as the only trust
// anchor, SNI and host check "localhost"), writes one create-account request
// frame, reads one reply frame and closes. The TLS context is made once.
//
//   bench-floor-tls --port P --cert account_server_cert.der --count N
//                   [--threads T] [--prefix NAME] [--nagle 1] [--fresh-context 1]
// --nagle 1 leaves Nagle's algorithm on; --fresh-context 1 builds the TLS
// context (and parses the certificate) for every exchange. Both exist to
// explain where a client loses against this floor.
// Output (stdout, one line):
//   exchanges=N succeeded=K wall_ns=W cpu_ns=C   (both over the loop only)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "bench_args.hpp"
#include "bench_clock.hpp"
#include "bench_names.hpp"

namespace {

std::vector<unsigned char> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

SSL_CTX* make_context(const std::vector<unsigned char>& der) {
    const unsigned char* p = der.data();
    X509* anchor = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    SSL_CTX* ctx = anchor ? SSL_CTX_new(TLS_client_method()) : nullptr;
    if (!ctx) {
        X509_free(anchor);
        return nullptr;
    }
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(ctx, TLS1_3_VERSION);
    SSL_CTX_set_ciphersuites(
        ctx, "TLS_AES_256_GCM_SHA384:TLS_AES_128_GCM_SHA256:TLS_CHACHA20_POLY1305_SHA256");
    SSL_CTX_set_cipher_list(ctx,
                            "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-ECDSA-AES128-GCM-SHA256:"
                            "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-AES256-GCM-SHA384:"
                            "ECDHE-RSA-AES128-GCM-SHA256:ECDHE-RSA-CHACHA20-POLY1305");
    SSL_CTX_set1_groups_list(ctx, "X25519:P-256:P-384");
    SSL_CTX_set_options(ctx, SSL_OP_NO_TICKET | SSL_OP_NO_RENEGOTIATION);
    SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    X509_STORE_add_cert(SSL_CTX_get_cert_store(ctx), anchor);
    X509_free(anchor);
    return ctx;
}

void append_text(std::string& out, const std::string& text) {
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>(std::uint64_t{text.size()} >> (8 * i)));
    out += text;
}

// The whole frame: 4-byte big-endian length, then the two texts.
std::string request_frame(const std::string& username, const std::string& password) {
    std::string record;
    append_text(record, username);
    append_text(record, password);
    const auto n = static_cast<std::uint32_t>(record.size());
    std::string frame{static_cast<char>(n >> 24), static_cast<char>(n >> 16),
                      static_cast<char>(n >> 8), static_cast<char>(n)};
    return frame + record;
}

bool read_exactly(SSL* ssl, unsigned char* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const int n = SSL_read(ssl, out + done, static_cast<int>(size - done));
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// One exchange; true when the server answered with success.
struct LoopOptions {
    std::uint16_t port;
    bool nagle;
};

bool exchange(SSL_CTX* ctx, const LoopOptions& options, const std::string& frame) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(options.port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Bounded: a server that stops answering ends the exchange, not the loop.
    const timeval limit{30, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    // The handshake's last flight and the request go out as two writes: without
    // this, Nagle's algorithm holds the request until the server's delayed ACK.
    const int on = 1;
    if (!options.nagle) setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    bool succeeded = false;
    SSL* ssl = nullptr;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        (ssl = SSL_new(ctx)) != nullptr && SSL_set1_host(ssl, "localhost") == 1 &&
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
                succeeded = record[0] == 1;
        }
    }
    SSL_free(ssl);
    close(fd);
    ERR_clear_error();
    return succeeded;
}

}  // namespace

int main(int argc, char** argv) {
    const auto port = static_cast<std::uint16_t>(bench::arg_number(argc, argv, "--port", 0));
    const std::vector<unsigned char> cert = read_file(bench::arg_text(argc, argv, "--cert", ""));
    const long count = bench::arg_number(argc, argv, "--count", 100);
    const long threads = std::max(1L, bench::arg_number(argc, argv, "--threads", 1));
    const std::string prefix = bench::arg_text(argc, argv, "--prefix", "floor");
    const LoopOptions options{port, bench::arg_number(argc, argv, "--nagle", 0) == 1};
    const bool fresh_context = bench::arg_number(argc, argv, "--fresh-context", 0) == 1;
    SSL_CTX* ctx = make_context(cert);
    if (port == 0 || !ctx) {
        std::fprintf(stderr, "bench-floor-tls: need --port and a readable DER --cert\n");
        return 2;
    }

    std::atomic<long> next{0}, succeeded{0};
    const std::int64_t start = bench::monotonic_ns();
    const std::int64_t start_cpu = bench::process_cpu_ns();
    std::vector<std::thread> workers;
    for (long t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (long i; (i = next.fetch_add(1)) < count;) {
                const std::string frame =
                    request_frame(bench::account_name(prefix, i), bench::ACCOUNT_PASSWORD);
                SSL_CTX* used = fresh_context ? make_context(cert) : ctx;
                if (used && exchange(used, options, frame)) succeeded.fetch_add(1);
                if (used != ctx) SSL_CTX_free(used);
            }
        });
    for (auto& w : workers) w.join();
    const std::int64_t wall = bench::monotonic_ns() - start;
    std::printf("exchanges=%ld succeeded=%ld wall_ns=%" PRId64 " cpu_ns=%" PRId64 "\n", count,
                succeeded.load(), wall, bench::process_cpu_ns() - start_cpu);
    SSL_CTX_free(ctx);
    return 0;
}
