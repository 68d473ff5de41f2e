// The exchange floor: a bare OpenSSL client loop. Each exchange connects to
// the server on loopback, runs the same TLS handshake as the launcher's client (TLS 1.2 to
// 1.3, the same suites and groups, the server's certificate as the only trust
// anchor, SNI and host check "localhost"), writes one create-account request
// frame, reads one reply frame and closes.
//
//   bench-floor-tls --port P --cert account_server_cert.der --count N
//                   [--threads T] [--prefix NAME] [--nagle 1] [--fresh-context 1]
// --nagle 1 leaves Nagle's algorithm on; --fresh-context 1 does for every
// exchange what the launcher's client does for every request: it builds the
// TLS context (parsing the certificate) and resolves "localhost", connecting
// to its addresses in the resolver's order. Without it the context is made
// once and the loop connects to 127.0.0.1.
// Output: the line of exchange_loop.hpp.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_args.hpp"
#include "bench_names.hpp"
#include "exchange_loop.hpp"
#include "tls_exchange.hpp"

int main(int argc, char** argv) {
    const auto port = static_cast<std::uint16_t>(bench::arg_number(argc, argv, "--port", 0));
    const std::vector<unsigned char> cert =
        bench::read_file(bench::arg_text(argc, argv, "--cert", ""));
    const long count = bench::arg_number(argc, argv, "--count", 100);
    const long threads = bench::arg_number(argc, argv, "--threads", 1);
    const std::string prefix = bench::arg_text(argc, argv, "--prefix", "floor");
    bench::ExchangeOptions options;
    options.port = port;
    options.nagle = bench::arg_number(argc, argv, "--nagle", 0) == 1;
    const bool fresh_context = bench::arg_number(argc, argv, "--fresh-context", 0) == 1;
    options.resolve_host = fresh_context;
    SSL_CTX* ctx = bench::make_client_context(cert);
    if (port == 0 || !ctx) {
        std::fprintf(stderr, "bench-floor-tls: need --port and a readable DER --cert\n");
        return 2;
    }
    bench::run_exchange_loop(count, threads, [&](long i) {
        const std::string frame =
            bench::create_account_frame(bench::account_name(prefix, i), bench::ACCOUNT_PASSWORD);
        SSL_CTX* used = fresh_context ? bench::make_client_context(cert) : ctx;
        if (!used) return false;
        const auto reply = bench::exchange(used, options, frame);
        if (used != ctx) SSL_CTX_free(used);
        return reply && reply->success;
    });
    SSL_CTX_free(ctx);
    return 0;
}
