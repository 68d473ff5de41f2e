#pragma once
// The bare OpenSSL side of the account protocol, shared by the benchmark
// clients: a client context with the launcher's TLS settings (TLS 1.2 to 1.3,
// the same suites and groups, the server's certificate as the only trust
// anchor, SNI and host check "localhost"), request frames, and one exchange
// on a new loopback connection.
#include <openssl/ssl.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bench {

std::vector<unsigned char> read_file(const std::string& path);

// Null when the certificate cannot be read.
SSL_CTX* make_client_context(const std::vector<unsigned char>& der);

// Whole frames: the 4-byte big-endian length, then the record's texts.
std::string create_account_frame(const std::string& username, const std::string& password);
std::string change_password_frame(const std::string& username, const std::string& old_password,
                                  const std::string& new_password);

struct ExchangeOptions {
    std::uint16_t port = 0;
    bool nagle = false;  // leave Nagle's algorithm on
    // The loopback address to connect from (all of 127/8 is loopback), so
    // that one program can play clients at several addresses; 0: any.
    std::uint32_t source_address = 0;
    // Resolve "localhost" for this exchange and connect to its addresses in
    // the resolver's order, as the launcher's client does for every request,
    // instead of connecting to 127.0.0.1 straight away.
    bool resolve_host = false;
};

struct Reply {
    bool success = false;
    std::string message;
};

// One exchange on a new connection to 127.0.0.1 (or to "localhost" as
// resolved, with resolve_host): connect, handshake, one request frame, one
// reply frame, close. Nothing on any failure.
std::optional<Reply> exchange(SSL_CTX* ctx, const ExchangeOptions& options,
                              const std::string& frame);

}  // namespace bench
