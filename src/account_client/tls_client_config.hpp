#pragma once
// The TLS client configuration of one account request. It is built anew for
// every request and never shared, so no session is ever resumed.
#include <openssl/ssl.h>

#include "account_client/endpoint.hpp"
#include "account_client/server_name.hpp"
#include "net/tls_policy.hpp"

namespace account_client {

// The shared TLS policy (TLS 1.2 to 1.3, its suites and groups), the endpoint's certificate
// as the only trust anchor (none when it does not parse, so that every
// handshake fails), peer verification on, no tickets, no session cache, no
// renegotiation. Null when OpenSSL refuses any of it.
net::SslCtxPtr make_tls_client_context(const AccountEndpoint& endpoint);

// A client engine for `context` that checks the certificate against
// `server_name` and sends it as SNI (DNS names only: an IP address is never
// sent as SNI). The handshake is left for the first write. Null on failure.
net::SslPtr make_tls_client(SSL_CTX* context, const ServerName& server_name);

}  // namespace account_client
