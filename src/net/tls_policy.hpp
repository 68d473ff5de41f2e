#pragma once
// The one TLS policy of the account service, read by the launcher's client
// configuration and by the account server: TLS 1.2 and 1.3 only, the
// forward-secret AEAD cipher suites and the key exchange groups below, in
// this order of preference.
#include <openssl/ssl.h>

#include <memory>

namespace net {

// Cipher suites in order of preference, by OpenSSL's names.
inline constexpr const char* TLS13_CIPHER_SUITES =
    "TLS_AES_256_GCM_SHA384:TLS_AES_128_GCM_SHA256:TLS_CHACHA20_POLY1305_SHA256";
inline constexpr const char* TLS12_CIPHER_SUITES =
    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-ECDSA-AES128-GCM-SHA256:"
    "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-AES256-GCM-SHA384:"
    "ECDHE-RSA-AES128-GCM-SHA256:ECDHE-RSA-CHACHA20-POLY1305";
inline constexpr const char* KEY_EXCHANGE_GROUPS = "X25519:P-256:P-384";

// Sets the versions, suites and groups above on `context`; false when
// OpenSSL refuses any of them.
bool apply_tls_policy(SSL_CTX* context);

struct SslCtxDeleter {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
struct SslDeleter {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
};
using SslCtxPtr = std::unique_ptr<SSL_CTX, SslCtxDeleter>;
using SslPtr = std::unique_ptr<SSL, SslDeleter>;

}  // namespace net
