#pragma once
// The loop of the exchange programs: `count` exchanges shared out over
// `threads` threads, each exchange given its number and telling whether it
// succeeded. Prints the one line bench/run reads:
//   exchanges=N succeeded=K wall_ns=W cpu_ns=C   (both over the loop only)
#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include "bench_clock.hpp"

namespace bench {

template <class Exchange>  // bool(long number)
void run_exchange_loop(long count, long threads, const Exchange& exchange) {
    std::atomic<long> next{0}, succeeded{0};
    const std::int64_t start = monotonic_ns();
    const std::int64_t start_cpu = process_cpu_ns();
    std::vector<std::thread> workers;
    for (long t = 0; t < std::max(1L, threads); ++t)
        workers.emplace_back([&] {
            for (long i; (i = next.fetch_add(1)) < count;)
                if (exchange(i)) succeeded.fetch_add(1);
        });
    for (auto& w : workers) w.join();
    const std::int64_t wall = monotonic_ns() - start;
    std::printf("exchanges=%ld succeeded=%ld wall_ns=%" PRId64 " cpu_ns=%" PRId64 "\n", count,
                succeeded.load(), wall, process_cpu_ns() - start_cpu);
}

}  // namespace bench
