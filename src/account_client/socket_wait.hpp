#pragma once
// Owning socket handles and waiting on non-blocking sockets against a deadline.
#include <chrono>

// Closes its descriptor when destroyed.
class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release();

  private:
    int fd_ = -1;
};

// A point in time after which an operation has failed.
class Deadline {
  public:
    explicit Deadline(std::chrono::milliseconds from_now)
        : at_(std::chrono::steady_clock::now() + from_now) {}

    // Milliseconds left, rounded up so that a wait never ends before the
    // deadline; 0 once it has passed.
    int remaining_ms() const;

  private:
    std::chrono::steady_clock::time_point at_;
};

// Waits until `fd` reports one of `events` (POLLIN/POLLOUT), an error or a
// hang-up; false when the deadline passes first or poll() itself fails.
bool wait_for_socket(int fd, short events, const Deadline& deadline);
