#include "server/tls_stream.hpp"

#include <openssl/err.h>
#include <poll.h>

#include <cerrno>

namespace {

// Waits until the socket is ready for `events`; false once the deadline passed.
bool wait_ready(int socket, short events, Deadline deadline) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd entry{socket, events, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (ready > 0) return true;  // includes errors and hang-ups: the next call reports them
        if (ready < 0 && errno != EINTR) return false;
    }
}

}  // namespace

TlsStream::TlsStream(SSL_CTX* ctx, int socket) : ssl_(SSL_new(ctx)), socket_(socket) {
    if (ssl_ && SSL_set_fd(ssl_, socket) != 1) {
        SSL_free(ssl_);
        ssl_ = nullptr;
    }
    if (ssl_) SSL_set_accept_state(ssl_);
    ERR_clear_error();
}

TlsStream::~TlsStream() {
    SSL_free(ssl_);
}

// Runs an OpenSSL call until it succeeds, waiting on the socket for whatever
// the engine needs. The error queue is emptied so that nothing stays behind
// for the next connection on this thread.
template <class Operation>
IoResult TlsStream::drive(Operation operation, Deadline deadline) {
    for (;;) {
        ERR_clear_error();
        const int result = operation();
        if (result == 1) return IoResult::Done;
        const int error = SSL_get_error(ssl_, result);
        ERR_clear_error();
        short events;
        if (error == SSL_ERROR_WANT_READ) {
            events = POLLIN;
        } else if (error == SSL_ERROR_WANT_WRITE) {
            events = POLLOUT;
        } else {
            return IoResult::Failed;
        }
        if (!wait_ready(socket_, events, deadline)) return IoResult::TimedOut;
    }
}

IoResult TlsStream::handshake(Deadline deadline) {
    return drive([this] { return SSL_accept(ssl_); }, deadline);
}

IoResult TlsStream::read_exact(std::span<unsigned char> out, Deadline deadline) {
    std::size_t filled = 0;
    while (filled < out.size()) {
        std::size_t got = 0;
        const IoResult result =
            drive([&] { return SSL_read_ex(ssl_, out.data() + filled, out.size() - filled, &got); },
                  deadline);
        if (result != IoResult::Done) return result;
        filled += got;
    }
    return IoResult::Done;
}

IoResult TlsStream::write_all(std::span<const unsigned char> bytes, Deadline deadline) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        std::size_t put = 0;
        const IoResult result = drive(
            [&] {
                return SSL_write_ex(ssl_, bytes.data() + written, bytes.size() - written, &put);
            },
            deadline);
        if (result != IoResult::Done) return result;
        written += put;
    }
    return IoResult::Done;
}

void TlsStream::send_close_notify() {
    SSL_shutdown(ssl_);
    ERR_clear_error();
}
