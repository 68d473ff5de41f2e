#pragma once
// An in-process TLS server on a loopback ephemeral port for the tests of the
// account client and the account forms. It serves connections one after
// another on a thread of its own, runs a test-chosen behaviour on each,
// records what it saw, and stops by itself: every socket operation has a time
// limit and the destructor ends the thread.
#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "account_client/endpoint.hpp"
#include "net/native_socket.hpp"
#include "protocol/protocol.hpp"
#include "support/test_certificates.hpp"
#include "support/test_sockets.hpp"

struct TestServerOptions {
    TestIdentity identity;
    std::vector<CertificatePtr> chain{};  // sent after the identity's certificate
    int min_version = 0;                  // 0: OpenSSL's default
    int max_version = 0;
    std::string tls12_ciphers{};  // empty: OpenSSL's default list
    bool request_client_certificate = false;
    bool listen_on_ipv6 = false;  // ::1 instead of 127.0.0.1
    // How many connections to serve; the server gives up waiting for them
    // after 20 s. Nothing: every connection that comes, until the server is
    // destroyed or finished.
    std::optional<int> connections = 1;
};

struct ClientHelloRecord {
    std::vector<std::uint16_t> cipher_suites;  // in the order offered
    std::vector<int> extension_types;          // in the order sent
    std::map<int, protocol::Bytes> extensions;
};

// What the server saw on one connection.
struct ServerObservations {
    bool handshake_completed = false;
    std::string protocol_version;  // "TLSv1.3", ...
    std::string cipher;            // standard (IANA) name
    bool client_sent_certificate = false;
    std::optional<protocol::Bytes> request;  // the request record, once read
    ClientHelloRecord client_hello;
};

// The server's end of one connection, handed to a behaviour.
class ServerConnection {
  public:
    ServerConnection(SSL* ssl, ServerObservations& seen) : ssl_(ssl), seen_(seen) {}

    static constexpr std::size_t kRequestLengthLimit = 16 * 1024 * 1024;

    // Reads one request frame into the observations; false when it cannot or
    // the frame announces more than `length_limit` bytes.
    bool read_request(std::size_t length_limit = kRequestLengthLimit);
    const std::optional<protocol::Bytes>& request() const { return seen_.request; }
    bool send(std::span<const unsigned char> bytes);
    // One byte at a time with a pause before each; stops when a send fails
    // or `limit` has passed.
    void send_slowly(std::span<const unsigned char> bytes, std::chrono::milliseconds pause,
                     std::chrono::milliseconds limit);
    void send_close_notify();
    enum class ClientEnd { CloseNotify, Closed, StillOpen };
    // Reads and drops whatever comes until the client ends the connection or
    // `limit` has passed, and tells how it ended.
    ClientEnd wait_for_client_close(std::chrono::milliseconds limit);

  private:
    SSL* ssl_;
    ServerObservations& seen_;
};

using ServerBehaviour = std::function<void(ServerConnection&)>;

class TlsTestServer {
  public:
    TlsTestServer(TestServerOptions options, ServerBehaviour behaviour);
    ~TlsTestServer();
    TlsTestServer(const TlsTestServer&) = delete;
    TlsTestServer& operator=(const TlsTestServer&) = delete;

    std::uint16_t port() const { return listener_.port(); }
    // Waits until every connection has been served (or the server gave up
    // waiting for them) and returns what it saw. A server without a count of
    // connections takes no new ones and ends after the one it is serving.
    const std::vector<ServerObservations>& finish();

  private:
    void serve();
    void serve_connection(net::NativeSocket socket);

    TestServerOptions options_;
    ServerBehaviour behaviour_;
    SSL_CTX* context_ = nullptr;
    test_support::LoopbackListener listener_;
    std::atomic<bool> stop_{false};
    std::vector<ServerObservations> observations_;
    std::thread thread_;
};

// An endpoint for a test server: host "localhost", the given trust anchor and
// time limits short enough for tests.
account_client::AccountEndpoint test_endpoint(
    std::uint16_t port, protocol::Bytes anchor_der,
    std::chrono::milliseconds time_limit = std::chrono::seconds(10));

// Behaviours.
// Reads the request, sends `bytes` exactly as given, then closes (with a
// close_notify first when asked).
ServerBehaviour answer_with(protocol::Bytes bytes, bool close_notify = false);
// Reads the request and answers with a well-formed reply frame.
ServerBehaviour reply(bool success, std::string message);
protocol::Bytes framed(const protocol::Bytes& record);
