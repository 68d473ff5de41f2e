#pragma once
// The server's TLS configuration: the TLS policy it shares with the launcher
// (TLS 1.2 and 1.3 only, forward-secret AEAD suites), no session resumption,
// no renegotiation.
#include <openssl/ssl.h>

#include <string>

#include "net/tls_policy.hpp"

namespace server::front {

// The certificate is PEM (the end certificate, then any chain) or DER; the key
// PEM or DER. Nothing, with `error` set, when either cannot be used.
net::SslCtxPtr make_tls_server_context(const std::string& cert_path, const std::string& key_path,
                                       std::string& error);

}  // namespace server::front
