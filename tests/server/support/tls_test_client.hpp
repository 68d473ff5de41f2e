#pragma once
// The test's side of the account protocol: a TLS client configured like the
// launcher's (TLS 1.2/1.3, its suites, the server's certificate as the only
// trust anchor, host name localhost), and plain TCP for the tests that must
// not speak TLS. Every read and write gives up after 20 s, so a test never hangs.
#include <openssl/ssl.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/unique_socket.hpp"
#include "protocol/protocol.hpp"

namespace server {

// The launcher's TLS 1.2 suites.
inline constexpr const char* CLIENT_TLS12_CIPHERS =
    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-ECDSA-AES128-GCM-SHA256:"
    "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-AES256-GCM-SHA384:"
    "ECDHE-RSA-AES128-GCM-SHA256:ECDHE-RSA-CHACHA20-POLY1305";

struct TlsClientConfig {
    std::vector<unsigned char> trusted_cert_der;
    // The loopback address the client connects from (all of 127/8 is
    // loopback), so that tests can play clients at different addresses.
    std::uint32_t source_address = 0x7F000001;  // 127.0.0.1
    int min_version = TLS1_2_VERSION;
    int max_version = TLS1_3_VERSION;
    std::string cipher_list = CLIENT_TLS12_CIPHERS;  // TLS 1.2 and older
    // Bytes sent before the handshake, as a front sends its PROXY header.
    std::string preamble;
};

// A loopback TCP connection to `port` with 20 s send and receive limits.
net::UniqueSocket connect_loopback(std::uint16_t port, std::uint32_t source_address = 0x7F000001);

// Neither data nor the end of the stream has arrived on `socket` yet.
bool still_open(int socket);

// Reads until the peer ends the connection; the bytes that came, or nothing
// if the connection was still open after 20 s.
std::optional<protocol::Bytes> read_until_closed(int socket);

class TlsTestConnection {
  public:
    // Connects and completes the handshake; nothing on any failure.
    static std::optional<TlsTestConnection> open(std::uint16_t port, const TlsClientConfig& config);
    TlsTestConnection(TlsTestConnection&&) noexcept;
    ~TlsTestConnection();

    bool write(std::span<const unsigned char> bytes);
    bool write_frame(std::span<const unsigned char> record);
    std::optional<protocol::Bytes> read_frame();
    // True when the server ends the connection without sending any data.
    bool closed_without_data();
    int negotiated_version() const { return SSL_version(ssl_); }
    int socket() const { return socket_.get(); }

  private:
    TlsTestConnection(SSL_CTX* ctx, SSL* ssl, net::UniqueSocket socket);
    bool read_exact(unsigned char* out, std::size_t size);

    SSL_CTX* ctx_;
    SSL* ssl_;
    net::UniqueSocket socket_;
};

// One whole exchange: the reply, or nothing when any step failed.
std::optional<protocol::AccountResponse> exchange(std::uint16_t port, const TlsClientConfig& config,
                                                  std::span<const unsigned char> record);
std::optional<protocol::AccountResponse> create_account(std::uint16_t port,
                                                        const TlsClientConfig& config,
                                                        std::string_view username,
                                                        std::string_view password);
std::optional<protocol::AccountResponse> change_password(std::uint16_t port,
                                                         const TlsClientConfig& config,
                                                         std::string_view username,
                                                         std::string_view old_password,
                                                         std::string_view new_password);

}  // namespace server
