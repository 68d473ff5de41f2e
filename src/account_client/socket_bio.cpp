/*
 * Lets OpenSSL do its I/O on a non-blocking socket through a custom BIO. The socket handle is
 * stored in the BIO's data pointer, and the callbacks translate transient socket errors into retry
 * flags, so that the TLS engine can tell "try again later" from a real failure.
 */
#include "account_client/socket_bio.hpp"

#include <cstdint>

#include "net/sockets.hpp"

namespace account_client {
namespace {

net::NativeSocket socket_of(BIO* bio) {
    return static_cast<net::NativeSocket>(reinterpret_cast<std::intptr_t>(BIO_get_data(bio)));
}

int socket_write(BIO* bio, const char* data, int length) {
    // A retry flag left from an earlier call would make a hard error now look like a reason to
    // wait.
    BIO_clear_retry_flags(bio);
    if (length <= 0) return 0;
    const std::ptrdiff_t sent =
        net::send_some(socket_of(bio), data, static_cast<std::size_t>(length));
    // A short write is not an error: the smaller count is returned and the caller offers the rest
    // again.
    if (sent < 0 && net::last_error_is_transient()) BIO_set_retry_write(bio);
    return static_cast<int>(sent);
}

int socket_read(BIO* bio, char* data, int length) {
    BIO_clear_retry_flags(bio);
    if (length <= 0) return 0;
    const std::ptrdiff_t received =
        net::receive_some(socket_of(bio), data, static_cast<std::size_t>(length));
    // Only negative results can set the flag; a 0 goes back without one, so it is not taken for a
    // reason to retry.
    if (received < 0 && net::last_error_is_transient()) BIO_set_retry_read(bio);
    return static_cast<int>(received);
}

long socket_ctrl(BIO*, int command, long, void*) {
    // The TLS engine flushes after each record; the data is already on the socket.
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

int socket_create(BIO* bio) {
    // The BIO stays unusable until new_socket_bio has stored the socket.
    BIO_set_init(bio, 0);
    return 1;
}

// The socket is left open, since the BIO does not own it.
int socket_destroy(BIO* bio) {
    return bio != nullptr ? 1 : 0;
}

BIO_METHOD* make_method() {
    BIO_METHOD* method = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "account socket");
    if (method == nullptr) return nullptr;
    if (BIO_meth_set_write(method, socket_write) != 1 ||
        BIO_meth_set_read(method, socket_read) != 1 ||
        BIO_meth_set_ctrl(method, socket_ctrl) != 1 ||
        BIO_meth_set_create(method, socket_create) != 1 ||
        BIO_meth_set_destroy(method, socket_destroy) != 1) {
        BIO_meth_free(method);
        return nullptr;
    }
    return method;
}

}  // namespace

BIO* new_socket_bio(net::NativeSocket socket) {
    // Made once and kept for the life of the program; detached workers may
    // still use it while the program exits.
    static BIO_METHOD* const method = make_method();
    // The static is initialised once, so a failed make_method is not retried and every later call
    // returns nullptr too.
    if (method == nullptr) return nullptr;
    BIO* bio = BIO_new(method);
    if (bio == nullptr) return nullptr;
    BIO_set_data(bio, reinterpret_cast<void*>(static_cast<std::intptr_t>(socket)));
    BIO_set_init(bio, 1);
    return bio;
}

}  // namespace account_client
