// The account protocol's records: what the client does to a request before it
// is sent and to a reply after it arrives, and the server's decoding.
#include <benchmark/benchmark.h>

#include "protocol/protocol.hpp"

namespace {

void bm_encode_create_account_request(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            protocol::encode_create_account_request("bench user", "bench password"));
}
BENCHMARK(bm_encode_create_account_request)->Name("encode_create_account_request");

void bm_decode_account_response(benchmark::State& state) {
    const protocol::Bytes reply =
        protocol::encode_account_response(true, "Account created successfully");
    for (auto _ : state) benchmark::DoNotOptimize(protocol::decode_account_response(reply));
}
BENCHMARK(bm_decode_account_response)->Name("decode_account_response");

void bm_decode_account_request(benchmark::State& state) {
    const protocol::Bytes request =
        protocol::encode_create_account_request("bench user", "bench password");
    for (auto _ : state) benchmark::DoNotOptimize(protocol::decode_account_request(request));
}
BENCHMARK(bm_decode_account_request)->Name("decode_account_request");

}  // namespace

BENCHMARK_MAIN();
