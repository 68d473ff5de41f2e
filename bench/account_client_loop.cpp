// Exchanges through the launcher's own client: create_account() against an
// account server on this machine, one new connection per request, exactly
// as a form's worker does it (the development build's host name and
// certificate, the port given here).
//
//   bench-account-client --port P --count N [--threads T] [--prefix NAME]
// Output: the line of exchange_loop.hpp.
#include <cstdint>
#include <cstdio>
#include <string>

#include "account_client/account_requests.hpp"
#include "account_client/endpoint.hpp"
#include "bench_args.hpp"
#include "bench_names.hpp"
#include "exchange_loop.hpp"

using account_client::AccountEndpoint;
using account_client::build_time_account_endpoint;
using account_client::create_account;

int main(int argc, char** argv) {
    AccountEndpoint endpoint = build_time_account_endpoint();
    endpoint.port = static_cast<std::uint16_t>(bench::arg_number(argc, argv, "--port", 0));
    const long count = bench::arg_number(argc, argv, "--count", 100);
    const long threads = bench::arg_number(argc, argv, "--threads", 1);
    const std::string prefix = bench::arg_text(argc, argv, "--prefix", "client");
    if (endpoint.port == 0) {
        std::fprintf(stderr, "bench-account-client: need --port\n");
        return 2;
    }
    bench::run_exchange_loop(count, threads, [&](long i) {
        return create_account(bench::account_name(prefix, i), bench::ACCOUNT_PASSWORD, endpoint)
            .success;
    });
    return 0;
}
