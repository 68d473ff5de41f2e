/*
 * Owns file descriptors and waits on them with poll() against a fixed point on the steady clock,
 * which changes to the system time do not move.
 */
#include "account_client/socket_wait.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

UniqueFd::~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
}

int UniqueFd::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

int Deadline::remaining_ms() const {
    using namespace std::chrono;
    const auto left = at_ - steady_clock::now();
    if (left <= steady_clock::duration::zero()) return 0;
    // Rounding up turns 0.4 ms left into 1, so 0 is returned only once the deadline has passed.
    const auto ms = ceil<milliseconds>(left).count();
    return ms > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                : static_cast<int>(ms);
}

bool wait_for_socket(int fd, short events, const Deadline& deadline) {
    while (true) {
        // Computed afresh each round, so waits interrupted by signals do not add up beyond the
        // deadline.
        const int timeout = deadline.remaining_ms();
        if (timeout == 0) return false;
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, timeout);
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}
