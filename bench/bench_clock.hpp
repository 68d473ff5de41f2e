#pragma once
// Clocks shared by the benchmark programs. Times are in nanoseconds; the
// monotonic clock is the one the bench/run driver reads (CLOCK_MONOTONIC),
// so a child can report "when" and the driver can subtract its own start.
#include <cstdint>
#include <ctime>

namespace bench {

inline std::int64_t clock_ns(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

inline std::int64_t monotonic_ns() {
    return clock_ns(CLOCK_MONOTONIC);
}
// CPU time of every thread of this process, including threads that ended.
inline std::int64_t process_cpu_ns() {
    return clock_ns(CLOCK_PROCESS_CPUTIME_ID);
}
inline std::int64_t thread_cpu_ns() {
    return clock_ns(CLOCK_THREAD_CPUTIME_ID);
}

}  // namespace bench
