#include "account_client/tls_client_config.hpp"

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace account_client {
namespace {

struct X509Deleter {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct X509StoreDeleter {
    void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};

// A store holding the endpoint's certificate and nothing else. The system's
// certificates are never loaded.
std::unique_ptr<X509_STORE, X509StoreDeleter> make_trust_store(const AccountEndpoint& endpoint) {
    std::unique_ptr<X509_STORE, X509StoreDeleter> store(X509_STORE_new());
    if (!store) return nullptr;
    const unsigned char* der = endpoint.certificate_der.data();
    const std::unique_ptr<X509, X509Deleter> anchor(
        d2i_X509(nullptr, &der, static_cast<long>(endpoint.certificate_der.size())));
    // A certificate that does not parse leaves the store empty.
    if (anchor) X509_STORE_add_cert(store.get(), anchor.get());
    return store;
}

}  // namespace

net::SslCtxPtr make_tls_client_context(const AccountEndpoint& endpoint) {
    net::SslCtxPtr context(SSL_CTX_new(TLS_client_method()));
    if (!context) return nullptr;
    SSL_CTX* ctx = context.get();
    if (!net::apply_tls_policy(ctx)) return nullptr;
    SSL_CTX_set_options(ctx, SSL_OP_NO_TICKET | SSL_OP_NO_RENEGOTIATION);
    SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);

    auto store = make_trust_store(endpoint);
    if (!store) return nullptr;
    SSL_CTX_set_cert_store(ctx, store.release());  // the context owns it now
    if (endpoint.verification_time)
        X509_VERIFY_PARAM_set_time(SSL_CTX_get0_param(ctx), *endpoint.verification_time);
    return context;
}

net::SslPtr make_tls_client(SSL_CTX* context, const ServerName& server_name) {
    net::SslPtr ssl(SSL_new(context));
    if (!ssl) return nullptr;
    // SSL_set1_host checks an IP address literal against the certificate's
    // IP addresses and anything else against its DNS names.
    if (SSL_set1_host(ssl.get(), server_name.text.c_str()) != 1) return nullptr;
    if (server_name.kind == ServerName::Kind::DnsName &&
        SSL_set_tlsext_host_name(ssl.get(), server_name.text.c_str()) != 1)
        return nullptr;
    SSL_set_connect_state(ssl.get());
    return ssl;
}

}  // namespace account_client
