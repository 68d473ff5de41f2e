/*
 * Turns OpenSSL's non-blocking calls into ones that finish, fail or time out. Handshake, reads and
 * writes go through drive(), which repeats a call each time the socket becomes ready; the read and
 * write loops add up partial results under one deadline. The handshake has to come before any
 * data.
 */
#include "server/front/tls_stream.hpp"

#include <openssl/err.h>

#include "net/sockets.hpp"

namespace server::front {

// If either step fails, ssl_ is left null, which valid() reports; the other methods need it set.
TlsStream::TlsStream(SSL_CTX* ctx, net::NativeSocket socket) : ssl_(SSL_new(ctx)), socket_(socket) {
    if (ssl_ && SSL_set_fd(ssl_, socket) != 1) {
        SSL_free(ssl_);
        ssl_ = nullptr;
    }
    if (ssl_) SSL_set_accept_state(ssl_);
    ERR_clear_error();
}

TlsStream::~TlsStream() {
    // Leaves the socket open, and accepts null.
    SSL_free(ssl_);
}

// Runs an OpenSSL call until it succeeds, waiting on the socket for whatever
// the engine needs. The error queue is emptied so that nothing stays behind
// for the next connection on this thread.
template <class Operation>
IoResult TlsStream::drive(Operation operation, const net::Deadline& deadline) {
    for (;;) {
        ERR_clear_error();
        const int result = operation();
        if (result == 1) return IoResult::Done;
        // SSL_get_error also looks at the thread's error queue, so the queue is emptied before the
        // call and again only after this.
        const int error = SSL_get_error(ssl_, result);
        ERR_clear_error();
        net::Readiness readiness;
        if (error == SSL_ERROR_WANT_READ) {
            readiness = net::Readiness::Readable;
        } else if (error == SSL_ERROR_WANT_WRITE) {
            readiness = net::Readiness::Writable;
        } else {
            // A peer that closes in the middle of a read ends here too.
            return IoResult::Failed;
        }
        if (!net::wait_for_socket(socket_, readiness, deadline)) return IoResult::TimedOut;
    }
}

IoResult TlsStream::handshake(const net::Deadline& deadline) {
    return drive([this] { return SSL_accept(ssl_); }, deadline);
}

IoResult TlsStream::read_exact(std::span<unsigned char> out, const net::Deadline& deadline) {
    std::size_t filled = 0;
    while (filled < out.size()) {
        // One read yields at most one record's data, so a longer message takes several rounds.
        std::size_t got = 0;
        const IoResult result =
            drive([&] { return SSL_read_ex(ssl_, out.data() + filled, out.size() - filled, &got); },
                  deadline);
        if (result != IoResult::Done) return result;
        filled += got;
    }
    return IoResult::Done;
}

IoResult TlsStream::write_all(std::span<const unsigned char> bytes, const net::Deadline& deadline) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        std::size_t put = 0;
        const IoResult result = drive(
            [&] {
                // A repeated write must pass the same data again; it does, because `written` moves
                // only after a success.
                return SSL_write_ex(ssl_, bytes.data() + written, bytes.size() - written, &put);
            },
            deadline);
        if (result != IoResult::Done) return result;
        written += put;
    }
    return IoResult::Done;
}

void TlsStream::send_close_notify() {
    // Called once, so the peer's own close_notify is not awaited.
    SSL_shutdown(ssl_);
    ERR_clear_error();
}

}  // namespace server::front
