// What the client trusts: only its one certificate, within its validity
// period, for the host it asked for. Also the shape of the built-in
// certificate itself.
#include <gtest/gtest.h>
#include <openssl/asn1.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <ctime>
#include <functional>

#include "account_client/account_requests.hpp"
#include "build_config.hpp"
#include "support/tls_test_server.hpp"

using account_client::AccountEndpoint;
using account_client::AccountRequestOutcome;
using account_client::build_time_account_endpoint;
using account_client::create_account;

namespace {

using namespace std::chrono_literals;

// A refused certificate looks to the caller just like an unreachable server, so the tests also
// look at what the server saw to tell the two apart.
const AccountRequestOutcome kConnectionFailed{false, "Connection failed"};

// The certificate a server presents and what the client trusts and asks for.
struct TrustSetup {
    // The presented identity and the trusted anchor are set separately, so a case can make them
    // disagree.
    TestServerOptions server;
    protocol::Bytes anchor;
    std::string host = "localhost";
};

// Gives a setup in which server and anchor agree; the cases below then spoil one thing each.
TrustSetup self_signed_setup(const CertificateFields& fields) {
    TestIdentity identity = make_self_signed(fields, make_key(KeyType::EcP256));
    // The encoded certificate has to be copied out before the identity is moved into the server
    // options.
    protocol::Bytes anchor = identity.der();
    return {TestServerOptions{.identity = std::move(identity)}, std::move(anchor)};
}

// The server is ready to answer with success, so a failed outcome has to come from the client's
// side of the exchange.
AccountRequestOutcome run_exchange(const TrustSetup& setup, std::vector<ServerObservations>& seen) {
    TlsTestServer server(setup.server, reply(true, "Account created"));
    AccountEndpoint endpoint = test_endpoint(server.port(), setup.anchor);
    // Replaces only the host the client asks for; the port still leads to the test server.
    endpoint.host = setup.host;
    auto outcome = create_account("abcd", "s3cret", endpoint);
    // Taken after the client has finished, so the record covers the whole connection.
    seen = server.finish();
    return outcome;
}

struct RefusedCase {
    const char* name;
    // A function and not a finished setup, so that keys and certificates are made when the case
    // runs and not while the tests are being registered.
    std::function<TrustSetup()> setup;
};
// Without this, GoogleTest would print the parameter as raw bytes in failure messages.
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedCertificates : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedCertificates, HandshakeFailsBeforeTheRequestIsSent) {
    std::vector<ServerObservations> seen;
    EXPECT_EQ(run_exchange(GetParam().setup(), seen), kConnectionFailed);
    // One recorded connection proves that the client reached the server, so the failure lies in
    // the handshake and not in the connecting.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].handshake_completed);
    // The request holds the password, so it must not leave the client before the certificate has
    // been accepted.
    EXPECT_FALSE(seen[0].request.has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Certificates, RefusedCertificates,
    ::testing::Values(
        // Same names, another key: only a real signature check tells them apart.
        RefusedCase{"SameNameOtherKey",
                    [] {
                        TrustSetup setup = self_signed_setup({});
                        // The same fields are signed with a fresh key: the names agree with the
                        // presented certificate, but the key and signature do not.
                        setup.anchor = make_self_signed({}, make_key(KeyType::EcP256)).der();
                        return setup;
                    }},
        RefusedCase{"OtherIssuer",
                    [] {
                        TrustSetup setup = self_signed_setup({});
                        const TestIdentity other_ca =
                            make_self_signed({.common_name = "Other CA",
                                              .subject_alt_names = {},
                                              .certificate_authority = true},
                                             make_key(KeyType::EcP256));
                        // The presented certificate is now issued by another authority, while the
                        // anchor is still the self-signed one made first.
                        setup.server.identity =
                            make_issued({}, make_key(KeyType::EcP256), other_ca);
                        // The server sends the issuer along too: a complete chain must not help
                        // when it does not end at the anchor.
                        setup.server.chain = {other_ca.certificate};
                        return setup;
                    }},
        RefusedCase{"Expired",
                    [] { return self_signed_setup({.not_before = -48h, .not_after = -24h}); }},
        RefusedCase{"NotYetValid",
                    [] { return self_signed_setup({.not_before = 24h, .not_after = 48h}); }},
        RefusedCase{"OtherHost",
                    [] {
                        // The certificate is itself the anchor and within its dates, so only the
                        // name can fail: the client asks for "localhost".
                        return self_signed_setup(
                            {.common_name = "accounts.example.org",
                             .subject_alt_names = {"DNS:accounts.example.org"}});
                    }},
        RefusedCase{"IpHostNotInCertificate",
                    [] {
                        TrustSetup setup = self_signed_setup({});
                        // The key and anchor still match here; only the host asked for has changed
                        // from a name to an address.
                        setup.host = "127.0.0.1";
                        return setup;
                    }},
        RefusedCase{"UnparsableAnchor",
                    [] {
                        TrustSetup setup = self_signed_setup({});
                        // Half of a DER certificate cannot be parsed, since its outer length
                        // promises more bytes than are left.
                        setup.anchor.resize(setup.anchor.size() / 2);
                        return setup;
                    }},
        RefusedCase{"NoAnchor",
                    [] {
                        TrustSetup setup = self_signed_setup({});
                        // An empty anchor has to mean that nothing is accepted, not that the check
                        // is left out.
                        setup.anchor.clear();
                        return setup;
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AcceptedCertificates, IpAddressHostMatchesIpAddressName) {
    // The accepted counterpart of the address case above. It also shows that the shared exchange
    // can succeed, so the refusals are not caused by the test setup.
    TrustSetup setup =
        self_signed_setup({.common_name = "127.0.0.1", .subject_alt_names = {"IP:127.0.0.1"}});
    setup.host = "127.0.0.1";
    std::vector<ServerObservations> seen;
    EXPECT_EQ(run_exchange(setup, seen), (AccountRequestOutcome{true, "Account created"}));
    ASSERT_EQ(seen.size(), 1u);
    // No server name is sent for an address.
    EXPECT_EQ(seen[0].client_hello.extensions.count(0), 0u);
}

// Calculates on the system clock's calendar, so the result does not depend on the machine's time
// zone as mktime's would.
std::time_t utc(int year, int month, int day, int hour, int minute, int second) {
    using namespace std::chrono;
    const sys_seconds at = sys_days{std::chrono::year{year} / month / day} + hours{hour} +
                           minutes{minute} + seconds{second};
    return system_clock::to_time_t(at);
}

CertificatePtr built_in_certificate() {
    // Callers check the result first, as bytes that do not parse give no certificate.
    return parse_der_certificate(build_time_account_endpoint().certificate_der);
}

TEST(BuiltInCertificate, HasTheAccountServersShape) {
    const auto certificate = built_in_certificate();
    ASSERT_TRUE(certificate);
    // A borrowed pointer: the owner above has to live until the last check.
    X509* x = certificate.get();
    EXPECT_EQ(X509_get_version(x), 2);  // v3

    const std::string host = build_config::account_server_host;
    // Subject and issuer must both be the single common name, as expected of a certificate that
    // signs itself.
    for (X509_NAME* name : {X509_get_subject_name(x), X509_get_issuer_name(x)}) {
        // Has to stop the test on failure, because entry 0 is read next.
        ASSERT_EQ(X509_NAME_entry_count(name), 1);
        X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, 0);
        EXPECT_EQ(OBJ_obj2nid(X509_NAME_ENTRY_get_object(entry)), NID_commonName);
        // ASN.1 strings carry their own length and need not end in a zero byte, so the text is
        // built from pointer and length.
        const ASN1_STRING* value = X509_NAME_ENTRY_get_data(entry);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)),
                              static_cast<std::size_t>(ASN1_STRING_length(value))),
                  host);
    }

    // With exactly two extensions, the key identifier and the alternative names checked next are
    // all there is.
    ASSERT_EQ(X509_get_ext_count(x), 2);
    // The search starts after index -1, that is at the first extension, and a negative result
    // means it is absent.
    EXPECT_GE(X509_get_ext_by_NID(x, NID_subject_key_identifier, -1), 0);
    // This decodes into a new list that the test owns and frees below, unlike the borrowed
    // pointers around it; it is null when the extension is missing.
    auto* names =
        static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(x, NID_subject_alt_name, nullptr, nullptr));
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(sk_GENERAL_NAME_num(names), 1);
    const GENERAL_NAME* only = sk_GENERAL_NAME_value(names, 0);
    // The type decides which member of the union is valid, so it must be checked before dNSName is
    // read.
    ASSERT_EQ(only->type, GEN_DNS);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(only->d.dNSName)),
                          static_cast<std::size_t>(ASN1_STRING_length(only->d.dNSName))),
              host);
    GENERAL_NAMES_free(names);

    EVP_PKEY* key = X509_get0_pubkey(x);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(EVP_PKEY_get_base_id(key), EVP_PKEY_RSA);
    EXPECT_EQ(EVP_PKEY_get_bits(key), 2048);
    EXPECT_EQ(X509_get_signature_nid(x), NID_sha256WithRSAEncryption);
    // Equal names alone do not prove a self-signed certificate; checking the signature with the
    // certificate's own key does.
    EXPECT_EQ(X509_verify(x, key), 1) << "not self-signed";

    // The period is 3650 days: ten calendar years with two leap days would be 3652, hence the end
    // on 29 August and not on the 31st.
    const std::time_t not_before = utc(2025, 8, 31, 19, 50, 0);
    const std::time_t not_after = utc(2035, 8, 29, 19, 50, 0);
    // Zero means equal to the second; an unreadable time gives a nonzero result and so fails as
    // well.
    EXPECT_EQ(ASN1_TIME_cmp_time_t(X509_get0_notBefore(x), not_before), 0);
    EXPECT_EQ(ASN1_TIME_cmp_time_t(X509_get0_notAfter(x), not_after), 0);
}

struct TimeCase {
    const char* name;
    // Seconds since the epoch in UTC, handed to the client in place of the current time.
    std::time_t at;
    bool accepted;
};
void PrintTo(const TimeCase& c, std::ostream* os) {
    *os << c.name;
}

class BuiltInCertificateAtTime : public ::testing::TestWithParam<TimeCase> {};

// A server presenting the built-in certificate with the development key,
// checked by the client at a chosen time.
TEST_P(BuiltInCertificateAtTime, VerifiesOnlyWithinItsValidity) {
    const auto key = read_pem_private_key(ZELQUIN_DEV_SERVER_KEY);
    ASSERT_TRUE(key) << "cannot read " << ZELQUIN_DEV_SERVER_KEY;
    const auto certificate = built_in_certificate();
    ASSERT_TRUE(certificate);
    // A build may carry another certificate, which this key cannot serve. That is no fault of the
    // client, so the case is skipped and not failed.
    if (X509_check_private_key(certificate.get(), key.get()) != 1)
        GTEST_SKIP() << "this build's certificate is not the development one";

    TlsTestServer server(TestServerOptions{.identity = {certificate, key}}, reply(true, "Welcome"));
    // Starts from the built-in endpoint, so the host and the trusted certificate are the real
    // ones; only the port, the limits and the checking time change.
    AccountEndpoint endpoint = build_time_account_endpoint();
    endpoint.port = server.port();
    endpoint.connect_attempt_limit = 5s;
    endpoint.time_limit = 10s;
    // Moves only the client's idea of the time, so both ends of the period can be tested on any
    // day.
    endpoint.verification_time = GetParam().at;
    const auto expected =
        GetParam().accepted ? AccountRequestOutcome{true, "Welcome"} : kConnectionFailed;
    EXPECT_EQ(create_account("abcd", "s3cret", endpoint), expected);
}

// The cases lie one minute to either side of each limit: with a start at 19:50, 19:49 is refused
// and 19:51 accepted. The exact limits themselves are not tried.
INSTANTIATE_TEST_SUITE_P(
    Times, BuiltInCertificateAtTime,
    ::testing::Values(TimeCase{"JustAfterStart", utc(2025, 8, 31, 19, 51, 0), true},
                      TimeCase{"Within", utc(2030, 1, 1, 0, 0, 0), true},
                      TimeCase{"JustBeforeEnd", utc(2035, 8, 29, 19, 49, 0), true},
                      TimeCase{"AfterEnd", utc(2035, 8, 29, 19, 51, 0), false},
                      TimeCase{"BeforeStart", utc(2025, 8, 31, 19, 49, 0), false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
