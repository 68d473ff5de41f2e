#pragma once
// A point in time after which an operation has failed. Every wait of a
// network exchange is measured against one, so that a whole exchange ends by
// a single time however many steps it takes.
#include <chrono>

namespace net {

class Deadline {
  public:
    using Clock = std::chrono::steady_clock;

    explicit Deadline(Clock::time_point at) : at_(at) {}
    static Deadline after(std::chrono::milliseconds from_now) {
        return Deadline(Clock::now() + from_now);
    }

    Clock::time_point at() const { return at_; }
    bool passed() const { return Clock::now() >= at_; }
    // Milliseconds left, rounded up so that a wait never ends before the
    // deadline; 0 once it has passed.
    int remaining_ms() const;
    // Whichever of the two comes first.
    Deadline earliest(const Deadline& other) const { return at_ <= other.at_ ? *this : other; }

  private:
    Clock::time_point at_;
};

}  // namespace net
