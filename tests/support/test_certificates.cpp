/*
 * Builds X.509 identities with OpenSSL and moves them between memory and files. Self-signed and
 * issued certificates share one builder, which fills in the fields, adds the extensions and signs
 * last; they differ in the issuer and signing key passed to it. Keys and certificates are held by
 * shared pointers with OpenSSL's own free functions. Failures while making or writing something
 * become exceptions through require, whereas the two readers return null.
 */
#include "support/test_certificates.hpp"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

// Test programs end while a request's detached worker may still wait inside
// OpenSSL on a server that never answers, as the launcher may. The launcher's
// requests set OpenSSL up without its exit handler; the test servers and
// certificates here use OpenSSL before any request does, so they must set it
// up the same way first.
[[maybe_unused]] static const bool tls_library_outlives_exit =
    OPENSSL_init_ssl(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;

namespace {

void require(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

void add_extension(X509* certificate, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The context tells OpenSSL where to look: "hash" is computed from the certificate's own
    // public key, "keyid" is copied from the issuer's subject key identifier.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    require(extension != nullptr, "extension");
    require(X509_add_ext(certificate, extension, -1) == 1, "add extension");
    // X509_add_ext stored a copy, so this one is still ours to free.
    X509_EXTENSION_free(extension);
}

// Signs with `signer_key`; `issuer` null means self-signed.
TestIdentity make_certificate(const CertificateFields& fields, KeyPtr key, X509* issuer,
                              EVP_PKEY* signer_key) {
    CertificatePtr certificate(X509_new(), X509Deleter{});
    X509* x = certificate.get();
    // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
    require(x != nullptr && X509_set_version(x, 2) == 1, "version");

    unsigned char serial[16];
    require(RAND_bytes(serial, sizeof serial) == 1, "serial");
    // With the top bit clear, the DER integer needs no extra leading zero byte and stays within 16
    // bytes: a first byte of 0xFF becomes 0x7F.
    serial[0] &= 0x7F;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    require(number != nullptr && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(x)) != nullptr,
            "serial number");
    BN_free(number);

    // Both limits are offsets in seconds from now. The default -3600 starts validity an hour ago;
    // a negative not_after gives a certificate that has already expired.
    require(X509_gmtime_adj(X509_getm_notBefore(x), static_cast<long>(fields.not_before.count())),
            "not before");
    require(X509_gmtime_adj(X509_getm_notAfter(x), static_cast<long>(fields.not_after.count())),
            "not after");

    X509_NAME* name = X509_get_subject_name(x);
    require(X509_NAME_add_entry_by_txt(
                name, "CN", MBSTRING_UTF8,
                reinterpret_cast<const unsigned char*>(fields.common_name.c_str()), -1, -1, 0) == 1,
            "common name");
    require(X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : name) == 1, "issuer");
    require(X509_set_pubkey(x, key.get()) == 1, "public key");

    // This must follow X509_set_pubkey, because the identifier is a hash of the key stored in the
    // certificate.
    add_extension(x, issuer ? issuer : x, NID_subject_key_identifier, "hash");
    if (issuer) add_extension(x, issuer, NID_authority_key_identifier, "keyid:always");
    if (fields.certificate_authority)
        add_extension(x, issuer ? issuer : x, NID_basic_constraints, "critical,CA:TRUE");
    if (!fields.subject_alt_names.empty()) {
        std::string names;
        // Joins the names with commas, as OpenSSL's syntax wants: "DNS:localhost" and
        // "DNS:example" become "DNS:localhost,DNS:example".
        for (const auto& n : fields.subject_alt_names) names += (names.empty() ? "" : ",") + n;
        add_extension(x, issuer ? issuer : x, NID_subject_alt_name, names);
    }
    // The signature covers the fields and extensions, so nothing may change after it. Success
    // returns the signature's size, hence the test for more than 0.
    require(X509_sign(x, signer_key, EVP_sha256()) > 0, "sign");
    return {std::move(certificate), std::move(key)};
}

template <class Write>
void write_pem(const std::filesystem::path& path, Write write) {
    FILE* file = std::fopen(path.string().c_str(), "wb");
    require(file != nullptr, "open a PEM file");
    const bool written = write(file) == 1;
    // fclose comes first in the condition so that the file is closed even after a failed write;
    // its own result matters because buffered data may fail only then.
    require(std::fclose(file) == 0 && written, "write a PEM file");
}

}  // namespace

KeyPtr make_key(KeyType type) {
    EVP_PKEY* key = type == KeyType::EcP256 ? EVP_EC_gen("P-256") : EVP_RSA_gen(2048);
    require(key != nullptr, "key generation");
    return KeyPtr(key, EvpPkeyDeleter{});
}

protocol::Bytes TestIdentity::der() const {
    unsigned char* out = nullptr;
    // Given a null pointer, i2d_X509 allocates the buffer itself, which is why it is released with
    // OPENSSL_free after copying.
    const int length = i2d_X509(certificate.get(), &out);
    require(length > 0, "DER encoding");
    protocol::Bytes bytes(out, out + length);
    OPENSSL_free(out);
    return bytes;
}

TestIdentity make_self_signed(const CertificateFields& fields, KeyPtr key) {
    // Taken before the move empties `key`; the key object itself lives on in the pointer handed to
    // make_certificate.
    EVP_PKEY* signer = key.get();
    return make_certificate(fields, std::move(key), nullptr, signer);
}

// Nothing here checks that the issuer is marked as a certificate authority, so a chain with an
// unfit issuer can be made too.
TestIdentity make_issued(const CertificateFields& fields, KeyPtr key, const TestIdentity& issuer) {
    return make_certificate(fields, std::move(key), issuer.certificate.get(), issuer.key.get());
}

const TestIdentity& localhost_identity() {
    static const TestIdentity identity = make_self_signed({}, make_key(KeyType::EcP256));
    return identity;
}

CertificatePtr parse_der_certificate(const protocol::Bytes& der) {
    // d2i_X509 advances the pointer it is given, so it gets a copy. Bytes that do not parse give a
    // null certificate, not an exception.
    const unsigned char* p = der.data();
    return CertificatePtr(d2i_X509(nullptr, &p, static_cast<long>(der.size())), X509Deleter{});
}

// Null means that the file could not be opened or that no private key could be read from it.
KeyPtr read_pem_private_key(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return nullptr;
    EVP_PKEY* key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    return key ? KeyPtr(key, EvpPkeyDeleter{}) : nullptr;
}

IdentityFiles write_identity_files(const TestIdentity& identity, const std::filesystem::path& dir) {
    IdentityFiles files{dir / "cert.pem", dir / "cert.der", dir / "key.pem", identity.der()};
    std::ofstream der(files.cert_der, std::ios::binary);
    der.write(reinterpret_cast<const char*>(files.cert_der_bytes.data()),
              static_cast<std::streamsize>(files.cert_der_bytes.size()));
    // Flushing here brings a failed write to light while it can still be reported; the destructor
    // would hide it.
    require(static_cast<bool>(der.flush()), "write the DER file");
    write_pem(files.cert_pem,
              [&](FILE* file) { return PEM_write_X509(file, identity.certificate.get()); });
    write_pem(files.key_pem, [&](FILE* file) {
        // No cipher is given, so the key is written unencrypted and can be read without a
        // passphrase.
        return PEM_write_PrivateKey(file, identity.key.get(), nullptr, nullptr, 0, nullptr,
                                    nullptr);
    });
    return files;
}

IdentityFiles make_identity_files(const std::filesystem::path& dir, KeyType type) {
    return write_identity_files(make_self_signed({}, make_key(type)), dir);
}
