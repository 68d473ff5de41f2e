// The TLS client's configuration as a server sees it: the ClientHello, and
// which protocol versions and suites it ends up with or refuses.
#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include "account_client/account_requests.hpp"
#include "support/test_sockets.hpp"
#include "support/tls_test_server.hpp"

using account_client::AccountRequestOutcome;
using account_client::create_account;

namespace {

using namespace std::chrono_literals;

// The message is the text exchange_with gives its server as the reply, so a match shows that the
// reply came back through the client.
const AccountRequestOutcome kAccepted{true, "Account created"};
const AccountRequestOutcome kConnectionFailed{false, "Connection failed"};

// Reads big-endian 16-bit values from an extension body, starting after the list's own length
// field. From offset 2, the bytes 00 06 00 1D 00 17 give 0x001D and 0x0017. An odd trailing byte
// is dropped, and a body no longer than the offset gives an empty list.
std::vector<std::uint16_t> u16_list(const protocol::Bytes& data, std::size_t offset) {
    std::vector<std::uint16_t> values;
    for (std::size_t i = offset; i + 1 < data.size(); i += 2)
        values.push_back(static_cast<std::uint16_t>(data[i] << 8 | data[i + 1]));
    return values;
}

struct Exchanged {
    AccountRequestOutcome outcome;
    std::vector<ServerObservations> seen;
};

Exchanged exchange_with(TestServerOptions options) {
    // The certificate must be taken before options is moved into the server. The client gets it as
    // its trust anchor, since no public authority vouches for a self-signed certificate.
    protocol::Bytes anchor = options.identity.der();
    TlsTestServer server(std::move(options), reply(true, "Account created"));
    // create_account returns only with an outcome, so the exchange is over before finish()
    // collects what the server saw. That is why seen starts empty here and is filled on the next
    // line.
    Exchanged result{create_account("abcd", "s3cret", test_endpoint(server.port(), anchor)), {}};
    result.seen = server.finish();
    return result;
}

// The key type decides which TLS 1.2 suites the server can use: an EC key serves the ECDSA suites,
// an RSA key the RSA ones. Everything else stays at the defaults of TestServerOptions.
TestServerOptions server_with(KeyType key) {
    return TestServerOptions{.identity = make_self_signed({}, make_key(key))};
}

TEST(TlsClientHello, OffersExactlyTheConfiguredProtocol) {
    const auto result = exchange_with(server_with(KeyType::EcP256));
    ASSERT_EQ(result.outcome, kAccepted);
    ASSERT_EQ(result.seen.size(), 1u);
    const ClientHelloRecord& hello = result.seen[0].client_hello;

    // OpenSSL's cipher-list calls drop names they do not know without a word;
    // this is the list on the wire. 0x00FF is the renegotiation-info
    // signalling value, not a suite.
    std::vector<std::uint16_t> suites;
    for (auto suite : hello.cipher_suites)
        if (suite != 0x00FF) suites.push_back(suite);
    // The vectors are compared in order, so a change of preference fails here as well as an added
    // or missing suite. The first three are TLS 1.3 suites, the other six are for TLS 1.2.
    EXPECT_EQ(suites, (std::vector<std::uint16_t>{
                          0x1302,  // TLS_AES_256_GCM_SHA384
                          0x1301,  // TLS_AES_128_GCM_SHA256
                          0x1303,  // TLS_CHACHA20_POLY1305_SHA256
                          0xC02C,  // TLS_ECDHE_ECDSA_WITH_AES_256_GCM_SHA384
                          0xC02B,  // TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256
                          0xCCA9,  // TLS_ECDHE_ECDSA_WITH_CHACHA20_POLY1305_SHA256
                          0xC030,  // TLS_ECDHE_RSA_WITH_AES_256_GCM_SHA384
                          0xC02F,  // TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256
                          0xCCA8,  // TLS_ECDHE_RSA_WITH_CHACHA20_POLY1305_SHA256
                      }));

    const auto& ext = hello.extensions;
    ASSERT_TRUE(ext.count(10));  // supported_groups: x25519, secp256r1, secp384r1
    // Offset 2 skips the two-byte list length. In supported_versions below, the length is a single
    // byte, hence offset 1.
    EXPECT_EQ(u16_list(ext.at(10), 2), (std::vector<std::uint16_t>{0x001D, 0x0017, 0x0018}));
    ASSERT_TRUE(ext.count(43));  // supported_versions: TLS 1.3, TLS 1.2
    EXPECT_EQ(u16_list(ext.at(43), 1), (std::vector<std::uint16_t>{0x0304, 0x0303}));
    ASSERT_TRUE(ext.count(0));  // server_name
    const protocol::Bytes& sni = ext.at(0);
    // The body holds a two-byte list length, a one-byte name type and a two-byte name length, so
    // the name starts at index 5. For "localhost" it is 00 0C, 00, 00 09 and then nine characters.
    // The size check must stop the test before the fixed indexes are used.
    ASSERT_GE(sni.size(), 5u);
    EXPECT_EQ(sni[2], 0);  // host_name
    EXPECT_EQ(std::string(sni.begin() + 5, sni.end()), "localhost");

    // These count the extension itself, not its content. A client willing to take tickets sends
    // extension 35 empty even when it holds none, and that would fail here too.
    EXPECT_EQ(ext.count(16), 0u) << "ALPN offered";
    EXPECT_EQ(ext.count(35), 0u) << "session ticket offered";
    EXPECT_EQ(ext.count(41), 0u) << "a session was offered for resumption";
    EXPECT_EQ(ext.count(42), 0u) << "early data offered";
}

TEST(TlsNegotiation, DefaultServerGivesTls13WithAes256Gcm) {
    const auto result = exchange_with(server_with(KeyType::EcP256));
    EXPECT_EQ(result.outcome, kAccepted);
    ASSERT_EQ(result.seen.size(), 1u);
    EXPECT_EQ(result.seen[0].protocol_version, "TLSv1.3");
    EXPECT_EQ(result.seen[0].cipher, "TLS_AES_256_GCM_SHA384");
}

struct Tls12Case {
    const char* name;
    KeyType key;
    const char* expected_cipher;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it, a failing case is printed as raw bytes.
void PrintTo(const Tls12Case& c, std::ostream* os) {
    *os << c.name;
}

class Tls12Server : public ::testing::TestWithParam<Tls12Case> {};

TEST_P(Tls12Server, ExchangeSucceedsWithEcdhe) {
    TestServerOptions options = server_with(GetParam().key);
    // The client offers TLS 1.3 first, so only a cap on the server brings the exchange down to
    // 1.2.
    options.max_version = TLS1_2_VERSION;
    const auto result = exchange_with(std::move(options));
    EXPECT_EQ(result.outcome, kAccepted);
    ASSERT_EQ(result.seen.size(), 1u);
    EXPECT_EQ(result.seen[0].protocol_version, "TLSv1.2");
    EXPECT_EQ(result.seen[0].cipher, GetParam().expected_cipher);
}

INSTANTIATE_TEST_SUITE_P(Keys, Tls12Server,
                         ::testing::Values(Tls12Case{"Ecdsa", KeyType::EcP256,
                                                     "TLS_ECDHE_ECDSA_WITH_AES_256_GCM_SHA384"},
                                           Tls12Case{"Rsa", KeyType::Rsa2048,
                                                     "TLS_ECDHE_RSA_WITH_AES_256_GCM_SHA384"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A client that takes whatever the server offers, to show that a refused
// server configuration does work with some client.
bool permissive_client_handshakes(std::uint16_t port) {
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    // Zero means the lowest version the library supports. Security level 0 is needed as well,
    // because current OpenSSL refuses TLS 1.0 and 1.1 at higher levels. No verify mode is set, and
    // a client context does not verify by default, so the self-signed certificate is no obstacle.
    SSL_CTX_set_min_proto_version(context, 0);
    SSL_CTX_set_security_level(context, 0);
    SSL_CTX_set_cipher_list(context, "ALL:@SECLEVEL=0");
    const net::UniqueSocket socket = test_support::connect_loopback(port, std::chrono::seconds(5));
    bool ok = false;
    if (socket.valid()) {
        SSL* ssl = SSL_new(context);
        // SSL_set_fd does not take ownership: SSL_free leaves the descriptor open, and the
        // UniqueSocket closes it when the function returns.
        SSL_set_fd(ssl, test_support::openssl_fd(socket.get()));
        ok = SSL_connect(ssl) == 1;
        SSL_free(ssl);
    }
    SSL_CTX_free(context);
    return ok;
}

struct RefusedServerCase {
    const char* name;
    KeyType key;
    int max_version;
    const char* tls12_ciphers;
};
void PrintTo(const RefusedServerCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedServerConfigurations : public ::testing::TestWithParam<RefusedServerCase> {};

TEST_P(RefusedServerConfigurations, HandshakeFails) {
    const auto& c = GetParam();
    TestServerOptions options = server_with(c.key);
    options.max_version = c.max_version;
    // The minimum has to go down along with the maximum, or the TLS 1.0 and 1.1 cases could end up
    // with an empty version range.
    options.min_version = TLS1_VERSION;
    options.tls12_ciphers = c.tls12_ciphers;
    // One connection is for the permissive client and one for create_account, in that order, so
    // seen[1] below is the client under test.
    options.connections = 2;
    protocol::Bytes anchor = options.identity.der();
    TlsTestServer server(std::move(options), reply(true, "Account created"));

    // This control has to pass first: if no client could connect, the refusal that follows would
    // prove nothing.
    ASSERT_TRUE(permissive_client_handshakes(server.port())) << "the server is not serving";
    EXPECT_EQ(create_account("abcd", "s3cret", test_endpoint(server.port(), anchor)),
              kConnectionFailed);
    const auto& seen = server.finish();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[1].handshake_completed);
}

// The first two cases fail on the version, as the client offers only 1.3 and 1.2. The other four
// speak 1.2 but allow only suites missing from the client's list: RSA key exchange, finite-field
// DHE, or ECDHE with CBC. Each key type matches its suites, so the permissive client can still
// connect.
INSTANTIATE_TEST_SUITE_P(
    Servers, RefusedServerConfigurations,
    ::testing::Values(
        RefusedServerCase{"Tls11Only", KeyType::EcP256, TLS1_1_VERSION, "DEFAULT:@SECLEVEL=0"},
        RefusedServerCase{"Tls10Only", KeyType::EcP256, TLS1_VERSION, "DEFAULT:@SECLEVEL=0"},
        RefusedServerCase{"Tls12RsaKeyExchange", KeyType::Rsa2048, TLS1_2_VERSION,
                          "AES256-GCM-SHA384:AES128-GCM-SHA256"},
        RefusedServerCase{"Tls12FiniteFieldDhe", KeyType::Rsa2048, TLS1_2_VERSION,
                          "DHE-RSA-AES256-GCM-SHA384:DHE-RSA-CHACHA20-POLY1305"},
        RefusedServerCase{"Tls12EcdheRsaCbc", KeyType::Rsa2048, TLS1_2_VERSION,
                          "ECDHE-RSA-AES256-SHA384:ECDHE-RSA-AES128-SHA"},
        RefusedServerCase{"Tls12EcdheEcdsaCbc", KeyType::EcP256, TLS1_2_VERSION,
                          "ECDHE-ECDSA-AES256-SHA384:ECDHE-ECDSA-AES128-SHA"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
