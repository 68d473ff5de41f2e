#pragma once
// Keys and X.509 certificates made by the tests at run time: good ones, every
// kind of bad one a client must refuse, and throw-away server identities
// written to files in the formats the account server reads. Every function
// that makes something throws std::runtime_error when OpenSSL fails.
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "protocol/protocol.hpp"

struct EvpPkeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct X509Deleter {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using KeyPtr = std::shared_ptr<EVP_PKEY>;
using CertificatePtr = std::shared_ptr<X509>;

enum class KeyType { EcP256, Rsa2048 };
KeyPtr make_key(KeyType type);

struct CertificateFields {
    std::string common_name = "localhost";
    std::vector<std::string> subject_alt_names = {"DNS:localhost"};  // OpenSSL's config syntax
    // Validity relative to now.
    std::chrono::seconds not_before = -std::chrono::hours(1);
    std::chrono::seconds not_after = std::chrono::hours(24);
    bool certificate_authority = false;
};

// A certificate and its private key, as a server presents them.
struct TestIdentity {
    CertificatePtr certificate;
    KeyPtr key;
    protocol::Bytes der() const;
};

TestIdentity make_self_signed(const CertificateFields& fields, KeyPtr key);
TestIdentity make_issued(const CertificateFields& fields, KeyPtr key, const TestIdentity& issuer);
// One self-signed P-256 identity for "localhost", made on first use and kept
// for the whole test program: for tests that need a valid server and do not
// care which.
const TestIdentity& localhost_identity();

CertificatePtr parse_der_certificate(const protocol::Bytes& der);
KeyPtr read_pem_private_key(const std::string& path);

// An identity as files in an existing folder: cert.pem, cert.der and key.pem.
struct IdentityFiles {
    std::filesystem::path cert_pem;
    std::filesystem::path cert_der;
    std::filesystem::path key_pem;
    protocol::Bytes cert_der_bytes;  // the client's trust anchor
};

IdentityFiles write_identity_files(const TestIdentity& identity, const std::filesystem::path& dir);
// A fresh key and a self-signed certificate for "localhost", written to `dir`.
IdentityFiles make_identity_files(const std::filesystem::path& dir, KeyType type = KeyType::EcP256);
