/*
 * Makes a key, signs a certificate for "localhost" with that same key and writes both out.
 * make_test_identity() drives the steps and keeps the DER bytes in memory too, so a client can
 * trust the certificate without reading a file. OpenSSL objects are held in smart pointers, so
 * each early return frees them.
 */
#include "support/test_identity.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <fstream>
#include <memory>

namespace {

// Turns an OpenSSL free function into a deleter type without state, so the smart pointers below
// need no function pointer at run time.
template <auto Free>
struct Deleter {
    template <class T>
    void operator()(T* p) const {
        Free(p);
    }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509_free>>;
using ExtPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;

CertPtr self_signed_localhost(EVP_PKEY* key) {
    CertPtr cert(X509_new());
    if (!cert) return nullptr;
    X509* x = cert.get();
    // This name belongs to the certificate and must not be freed; entries added to it land in the
    // subject directly.
    X509_NAME* name = X509_get_subject_name(x);
    ExtPtr san(X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, "DNS:localhost"));
    // The chain stops at the first step that fails. Validity starts an hour in the past, which
    // tolerates a small clock difference, and ends in seven days. The subject must be filled
    // before it is copied as issuer, and signing comes last because the signature covers all the
    // rest. X509_sign returns the signature's size, hence the test for more than zero.
    const bool ok = X509_set_version(x, X509_VERSION_3) == 1 &&
                    ASN1_INTEGER_set(X509_get_serialNumber(x), 1) == 1 &&
                    X509_gmtime_adj(X509_getm_notBefore(x), -3600) != nullptr &&
                    X509_gmtime_adj(X509_getm_notAfter(x), 7 * 24 * 3600) != nullptr &&
                    X509_set_pubkey(x, key) == 1 &&
                    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                               reinterpret_cast<const unsigned char*>("localhost"),
                                               -1, -1, 0) == 1 &&
                    X509_set_issuer_name(x, name) == 1 && san &&
                    X509_add_ext(x, san.get(), -1) == 1 && X509_sign(x, key, EVP_sha256()) > 0;
    return ok ? std::move(cert) : nullptr;
}

template <class Write>
bool write_pem(const std::filesystem::path& path, Write write) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = write(file) == 1;
    // Buffered data may reach the file only at fclose, so its result counts too. It stands first
    // in the condition so that the file is closed even after a failed write.
    return std::fclose(file) == 0 && ok;
}

}  // namespace

TestIdentity make_test_identity(const std::filesystem::path& dir, KeyKind kind) {
    KeyPtr key(kind == KeyKind::Ec ? EVP_EC_gen("P-256") : EVP_RSA_gen(2048));
    if (!key) return {};
    const CertPtr cert = self_signed_localhost(key.get());
    if (!cert) return {};

    TestIdentity identity{dir / "cert.pem", dir / "cert.der", dir / "key.pem", {}};
    // The first call only measures. The second one writes and moves the pointer it is given past
    // the end, which is why it gets a copy and not the vector's own.
    const int der_size = i2d_X509(cert.get(), nullptr);
    if (der_size <= 0) return {};
    identity.cert_der_bytes.resize(static_cast<std::size_t>(der_size));
    unsigned char* out = identity.cert_der_bytes.data();
    i2d_X509(cert.get(), &out);

    std::ofstream(identity.cert_der, std::ios::binary)
        .write(reinterpret_cast<const char*>(identity.cert_der_bytes.data()), der_size);
    const bool written =
        write_pem(identity.cert_pem, [&](FILE* f) { return PEM_write_X509(f, cert.get()); }) &&
        write_pem(identity.key_pem, [&](FILE* f) {
            // No cipher and no passphrase: the key is stored unencrypted, so the server can load
            // it without a prompt.
            return PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
        });
    return written ? identity : TestIdentity{};
}
