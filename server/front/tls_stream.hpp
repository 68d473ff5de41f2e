#pragma once
// The server's end of one TLS connection over a non-blocking socket. Every
// operation ends by its deadline: a peer that stalls cannot hold a worker.
#include <openssl/ssl.h>

#include <span>

#include "net/deadline.hpp"
#include "net/native_socket.hpp"

namespace server::front {

enum class IoResult { Done, TimedOut, Failed };

class TlsStream {
  public:
    // The socket stays owned by the caller and must outlive the stream.
    TlsStream(SSL_CTX* ctx, net::NativeSocket socket);
    ~TlsStream();
    TlsStream(const TlsStream&) = delete;
    TlsStream& operator=(const TlsStream&) = delete;

    bool valid() const { return ssl_ != nullptr; }

    IoResult handshake(const net::Deadline& deadline);
    IoResult read_exact(std::span<unsigned char> out, const net::Deadline& deadline);
    IoResult write_all(std::span<const unsigned char> bytes, const net::Deadline& deadline);
    // Sends close_notify if the socket takes it at once; never waits.
    void send_close_notify();

  private:
    template <class Operation>
    IoResult drive(Operation operation, const net::Deadline& deadline);

    SSL* ssl_ = nullptr;
    net::NativeSocket socket_;
};

}  // namespace server::front
