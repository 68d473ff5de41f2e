#pragma once
// A fixed number of slots handed out strictly in the order they were asked
// for (a ticket lock with several places). std::counting_semaphore makes no
// such promise: under a flood of password guesses a real player's request
// could wait behind requests that came after it.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace server::service {

class FifoSlots {
  public:
    explicit FifoSlots(std::size_t slots) : free_(slots) {}

    void acquire() {
        std::unique_lock lock(mutex_);
        const std::uint64_t ticket = next_ticket_++;
        changed_.wait(lock, [&] { return ticket == serving_ && free_ > 0; });
        --free_;
        ++serving_;
        lock.unlock();
        changed_.notify_all();  // the next ticket may take another free slot
    }

    void release() {
        {
            std::lock_guard lock(mutex_);
            ++free_;
        }
        changed_.notify_all();
    }

    // Tickets handed out but not yet served.
    std::size_t waiting() {
        std::lock_guard lock(mutex_);
        return static_cast<std::size_t>(next_ticket_ - serving_);
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t free_;
    std::uint64_t next_ticket_ = 0;
    std::uint64_t serving_ = 0;
};

// Holds one slot for the length of a scope.
class SlotGuard {
  public:
    explicit SlotGuard(FifoSlots& slots) : slots_(slots) { slots_.acquire(); }
    ~SlotGuard() { slots_.release(); }
    SlotGuard(const SlotGuard&) = delete;
    SlotGuard& operator=(const SlotGuard&) = delete;

  private:
    FifoSlots& slots_;
};

}  // namespace server::service
