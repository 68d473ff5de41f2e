/*
 * Sets time limits, descriptor flags and the thread's signal mask through setsockopt, fcntl and
 * pthread_sigmask.
 */
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>

#include "support/test_sockets.hpp"

namespace test_support {

void make_blocking(net::NativeSocket socket, std::chrono::milliseconds io_limit) {
    const int flags = ::fcntl(socket, F_GETFL);
    if (flags >= 0) ::fcntl(socket, F_SETFL, flags & ~O_NONBLOCK);
    timeval limit{};
    limit.tv_sec = static_cast<time_t>(io_limit.count() / 1000);
    // Only the part below a second goes here, as tv_usec must stay under 1,000,000: 1500 ms gives
    // 1 s and 500000 us. A limit of zero would mean waiting without end.
    limit.tv_usec = static_cast<suseconds_t>(io_limit.count() % 1000 * 1000);
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

bool inherited_by_started_programs(net::NativeSocket socket) {
    const int flags = ::fcntl(socket, F_GETFD);
    // FD_CLOEXEC closes the descriptor on exec, so inheritance means its absence; unreadable flags
    // count as not inherited.
    return flags >= 0 && (flags & FD_CLOEXEC) == 0;
}

void keep_broken_pipes_from_ending_this_thread() {
    // The signal of a write to a closed socket stays pending on this thread
    // and dies with it.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
}

int openssl_fd(net::NativeSocket socket) {
    return socket;
}

}  // namespace test_support
