#pragma once
// A mutex whose lock may give up after a while (TimedLockable, so it works
// with std::unique_lock(mutex, duration) and std::lock_guard alike). Built
// from a mutex and a condition variable: std::timed_mutex's timed lock goes
// through pthread_mutex_clocklock, which GCC 12's ThreadSanitizer does not
// see, so every later unlock would be reported as an error.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace server::store::sqlite {

class TimedMutex {
  public:
    void lock() {
        std::unique_lock guard(mutex_);
        released_.wait(guard, [this] { return !locked_; });
        locked_ = true;
    }
    bool try_lock() {
        std::lock_guard guard(mutex_);
        if (locked_) return false;
        locked_ = true;
        return true;
    }
    template <class Clock, class Duration>
    bool try_lock_until(const std::chrono::time_point<Clock, Duration>& until) {
        std::unique_lock guard(mutex_);
        if (!released_.wait_until(guard, until, [this] { return !locked_; })) return false;
        locked_ = true;
        return true;
    }
    template <class Rep, class Period>
    bool try_lock_for(const std::chrono::duration<Rep, Period>& wait) {
        return try_lock_until(std::chrono::steady_clock::now() + wait);
    }
    void unlock() {
        {
            std::lock_guard guard(mutex_);
            locked_ = false;
        }
        released_.notify_one();
    }

  private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool locked_ = false;
};

}  // namespace server::store::sqlite
