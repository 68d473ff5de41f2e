#pragma once
// A throw-away TLS identity for a test server: a fresh key and a self-signed
// certificate for "localhost", written to files in the formats the server reads.
#include <filesystem>
#include <vector>

enum class KeyKind { Ec, Rsa };

struct TestIdentity {
    std::filesystem::path cert_pem;
    std::filesystem::path cert_der;
    std::filesystem::path key_pem;
    std::vector<unsigned char> cert_der_bytes;  // the client's trust anchor
};

// Empty paths when OpenSSL fails.
TestIdentity make_test_identity(const std::filesystem::path& dir, KeyKind kind = KeyKind::Ec);
