#pragma once
// The server's TLS configuration: TLS 1.2 and 1.3 only, forward-secret AEAD
// suites (the ones the launcher offers), no session resumption, no
// renegotiation.
#include <openssl/ssl.h>

#include <memory>
#include <string>

struct SslCtxDeleter {
    void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};
using SslCtxPtr = std::unique_ptr<SSL_CTX, SslCtxDeleter>;

// The certificate is PEM (the end certificate, then any chain) or DER; the key
// PEM or DER. Nothing, with `error` set, when either cannot be used.
SslCtxPtr make_tls_server_context(const std::string& cert_path, const std::string& key_path,
                                  std::string& error);
