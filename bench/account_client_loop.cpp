// Exchanges through the launcher's own client: create_account() against an
// account server on this machine, one new connection per request, exactly
// as a form's worker does it (the development build's host name and
// certificate, the port given here).
//
//   bench-account-client --port P --count N [--threads T] [--prefix NAME]
// Output (stdout, one line):
//   exchanges=N succeeded=K wall_ns=W cpu_ns=C   (both over the loop only)
#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "account_client/account_requests.hpp"
#include "account_client/endpoint.hpp"
#include "bench_args.hpp"
#include "bench_clock.hpp"
#include "bench_names.hpp"

using account_client::AccountEndpoint;
using account_client::AccountRequestOutcome;
using account_client::build_time_account_endpoint;
using account_client::create_account;

int main(int argc, char** argv) {
    AccountEndpoint endpoint = build_time_account_endpoint();
    endpoint.port = static_cast<std::uint16_t>(bench::arg_number(argc, argv, "--port", 0));
    const long count = bench::arg_number(argc, argv, "--count", 100);
    const long threads = std::max(1L, bench::arg_number(argc, argv, "--threads", 1));
    const std::string prefix = bench::arg_text(argc, argv, "--prefix", "client");
    if (endpoint.port == 0) {
        std::fprintf(stderr, "bench-account-client: need --port\n");
        return 2;
    }

    std::atomic<long> next{0}, succeeded{0};
    const std::int64_t start = bench::monotonic_ns();
    const std::int64_t start_cpu = bench::process_cpu_ns();
    std::vector<std::thread> workers;
    for (long t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (long i; (i = next.fetch_add(1)) < count;) {
                const AccountRequestOutcome outcome = create_account(
                    bench::account_name(prefix, i), bench::ACCOUNT_PASSWORD, endpoint);
                if (outcome.success) succeeded.fetch_add(1);
            }
        });
    for (auto& w : workers) w.join();
    const std::int64_t wall = bench::monotonic_ns() - start;
    std::printf("exchanges=%ld succeeded=%ld wall_ns=%" PRId64 " cpu_ns=%" PRId64 "\n", count,
                succeeded.load(), wall, bench::process_cpu_ns() - start_cpu);
    return 0;
}
