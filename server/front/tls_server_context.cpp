/*
 * Builds the context in steps: the shared policy, the session settings, the certificate and last
 * the private key. The key must come after the certificate, because it is checked against the one
 * already in the context. Each file is read whole first, so that its content and not its name
 * tells PEM from DER. The first step that fails sets `error` and ends the work.
 */
#include "server/front/tls_server_context.hpp"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace server::front {

namespace {

// Nothing when the file cannot be opened; an empty file gives an empty vector, which fails later,
// when it is parsed.
std::optional<std::vector<unsigned char>> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return bytes;
}

// Searched for anywhere, since a PEM file may have other text before its first block.
bool looks_like_pem(const std::vector<unsigned char>& bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return text.find("-----BEGIN ") != std::string_view::npos;
}

std::string openssl_error(const std::string& what) {
    // Takes the earliest error queued and drops the rest, so that a later failure is not reported
    // with this one's reason.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return what;
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return what + ": " + text;
}

bool use_certificate(SSL_CTX* ctx, const std::string& path, std::string& error) {
    const auto bytes = read_file(path);
    if (!bytes) {
        error = "cannot read the certificate " + path;
        return false;
    }
    if (looks_like_pem(*bytes)) {
        // OpenSSL opens the file again here, to load the chain along with the end certificate; the
        // bytes read above only settle the format.
        if (SSL_CTX_use_certificate_chain_file(ctx, path.c_str()) != 1) {
            error = openssl_error("cannot use the PEM certificate " + path);
            return false;
        }
        return true;
    }
    // d2i_X509 moves the pointer it is given, so it gets a copy.
    const unsigned char* p = bytes->data();
    X509* cert = d2i_X509(nullptr, &p, static_cast<long>(bytes->size()));
    const bool ok = cert && SSL_CTX_use_certificate(ctx, cert) == 1;
    // The context holds its own reference, so this one is released on success and failure alike;
    // null is accepted.
    X509_free(cert);
    if (!ok) error = openssl_error("cannot use the DER certificate " + path);
    return ok;
}

bool use_private_key(SSL_CTX* ctx, const std::string& path, std::string& error) {
    const auto bytes = read_file(path);
    if (!bytes) {
        error = "cannot read the private key " + path;
        return false;
    }
    EVP_PKEY* key = nullptr;
    if (looks_like_pem(*bytes)) {
        // The BIO reads the bytes in place, so they must outlive it.
        BIO* bio = BIO_new_mem_buf(bytes->data(), static_cast<int>(bytes->size()));
        key = bio ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : nullptr;
        BIO_free(bio);
    } else {
        const unsigned char* p = bytes->data();
        // DER carries no label, so the key's type is worked out from its structure.
        key = d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(bytes->size()));
    }
    if (!key) {
        error = openssl_error("cannot use the private key " + path);
        return false;
    }
    // Fails when the key is not the certificate's own.
    const bool ok = SSL_CTX_use_PrivateKey(ctx, key) == 1 && SSL_CTX_check_private_key(ctx) == 1;
    EVP_PKEY_free(key);
    if (!ok) {
        error = openssl_error("the private key " + path + " does not match the certificate");
        return false;
    }
    return true;
}

}  // namespace

net::SslCtxPtr make_tls_server_context(const std::string& cert_path, const std::string& key_path,
                                       std::string& error) {
    net::SslCtxPtr ctx(SSL_CTX_new(TLS_server_method()));
    if (!ctx) {
        error = openssl_error("cannot create the TLS context");
        return nullptr;
    }
    SSL_CTX* c = ctx.get();
    // With SSL_OP_NO_TICKET alone, TLS 1.3 would still send stateful tickets; a count of zero
    // stops those too.
    const bool configured = net::apply_tls_policy(c) && SSL_CTX_set_num_tickets(c, 0) == 1;
    if (!configured) {
        error = openssl_error("cannot configure TLS");
        return nullptr;
    }
    SSL_CTX_set_options(c, SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_NO_RENEGOTIATION |
                               SSL_OP_NO_TICKET | SSL_OP_NO_COMPRESSION);
    SSL_CTX_set_session_cache_mode(c, SSL_SESS_CACHE_OFF);
    // Clients are not asked for a certificate.
    SSL_CTX_set_verify(c, SSL_VERIFY_NONE, nullptr);
    if (!use_certificate(c, cert_path, error) || !use_private_key(c, key_path, error))
        return nullptr;
    return ctx;
}

}  // namespace server::front
