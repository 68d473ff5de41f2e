#pragma once
// The TLS client configuration of one account request. It is built anew for
// every request and never shared, so no session is ever resumed.
#include <openssl/ssl.h>

#include <memory>

#include "account_client/endpoint.hpp"
#include "account_client/server_name.hpp"

struct SslCtxDeleter {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
struct SslDeleter {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
};
using SslCtxPtr = std::unique_ptr<SSL_CTX, SslCtxDeleter>;
using SslPtr = std::unique_ptr<SSL, SslDeleter>;

// Cipher suites in order of preference, by OpenSSL's names.
inline constexpr const char* TLS13_CIPHER_SUITES =
    "TLS_AES_256_GCM_SHA384:TLS_AES_128_GCM_SHA256:TLS_CHACHA20_POLY1305_SHA256";
inline constexpr const char* TLS12_CIPHER_SUITES =
    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-ECDSA-AES128-GCM-SHA256:"
    "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-AES256-GCM-SHA384:"
    "ECDHE-RSA-AES128-GCM-SHA256:ECDHE-RSA-CHACHA20-POLY1305";
inline constexpr const char* KEY_EXCHANGE_GROUPS = "X25519:P-256:P-384";

// TLS 1.2 to 1.3 with the suites and groups above, the endpoint's certificate
// as the only trust anchor (none when it does not parse, so that every
// handshake fails), peer verification on, no tickets, no session cache, no
// renegotiation. Null when OpenSSL refuses any of it.
SslCtxPtr make_tls_client_context(const AccountEndpoint& endpoint);

// A client engine for `context` that checks the certificate against
// `server_name` and sends it as SNI (DNS names only: an IP address is never
// sent as SNI). The handshake is left for the first write. Null on failure.
SslPtr make_tls_client(SSL_CTX* context, const ServerName& server_name);
