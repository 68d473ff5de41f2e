// A real player's wait for a password change while others guess passwords.
// Guesser threads send password changes with wrong old passwords against
// `--target` for the whole run; meanwhile the player changes its own password
// `--changes` times, one after another, and the wall time of each change
// (connect to reply) is its wait. The player's account and the target are
// created first.
//
//   bench-guess-load --port P --cert account_server_cert.der --player NAME
//                    --target NAME [--guessers 16] [--guesser-addresses 1]
//                    [--changes 20] [--pause-ms 200] [--warmup-ms 1000]
// The player connects from 127.0.0.1, guesser i from 127.0.1.(1 + i % N) for
// N guesser addresses; the target may be the player's own name. The guessers
// start `--warmup-ms` before the player.
// Output (stdout, one line):
//   changes=K changed=C throttled=T failed=F waits_ms=W1,W2,... guesses=G
//   guesses_throttled=H wall_ns=N
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench_args.hpp"
#include "bench_clock.hpp"
#include "tls_exchange.hpp"

namespace {

constexpr const char* kTooManyAttempts = "Too many attempts, please try again later";
constexpr std::uint32_t kPlayerAddress = 0x7F000001;  // 127.0.0.1
constexpr std::uint32_t kSetupAddress = 0x7F000003;   // 127.0.0.3
constexpr std::uint32_t kGuesserBase = 0x7F000100;    // 127.0.1.0

struct PlayerResult {
    long changed = 0, throttled = 0, failed = 0;
    std::vector<double> waits_ms;
};

PlayerResult play(SSL_CTX* ctx, std::uint16_t port, const std::string& name, long changes,
                  long pause_ms) {
    const std::string passwords[2] = {"player pass 1", "player pass 2"};
    int current = 0;
    PlayerResult result;
    bench::ExchangeOptions options;
    options.port = port;
    options.source_address = kPlayerAddress;
    for (long k = 0; k < changes; ++k) {
        if (k > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
        const std::string frame =
            bench::change_password_frame(name, passwords[current], passwords[1 - current]);
        const std::int64_t start = bench::monotonic_ns();
        const auto reply = bench::exchange(ctx, options, frame);
        result.waits_ms.push_back(static_cast<double>(bench::monotonic_ns() - start) / 1e6);
        if (reply && reply->success) {
            ++result.changed;
            current = 1 - current;
        } else if (reply && reply->message == kTooManyAttempts) {
            ++result.throttled;
        } else {
            ++result.failed;
            std::fprintf(stderr, "bench-guess-load: the player's change %ld: %s\n", k + 1,
                         reply ? reply->message.c_str() : "no reply");
        }
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    const auto port = static_cast<std::uint16_t>(bench::arg_number(argc, argv, "--port", 0));
    SSL_CTX* ctx =
        bench::make_client_context(bench::read_file(bench::arg_text(argc, argv, "--cert", "")));
    const std::string player = bench::arg_text(argc, argv, "--player", "");
    const std::string target = bench::arg_text(argc, argv, "--target", "");
    const long guessers = std::max(0L, bench::arg_number(argc, argv, "--guessers", 16));
    const long addresses = std::max(1L, bench::arg_number(argc, argv, "--guesser-addresses", 1));
    const long changes = std::max(1L, bench::arg_number(argc, argv, "--changes", 20));
    const long pause_ms = std::max(0L, bench::arg_number(argc, argv, "--pause-ms", 200));
    const long warmup_ms = std::max(0L, bench::arg_number(argc, argv, "--warmup-ms", 1000));
    if (port == 0 || !ctx || player.empty() || target.empty()) {
        std::fprintf(stderr,
                     "bench-guess-load: need --port, a readable DER --cert, --player and "
                     "--target\n");
        return 2;
    }

    bench::ExchangeOptions setup;
    setup.port = port;
    setup.source_address = kSetupAddress;
    for (const std::string& name : {player, target}) {
        const auto reply =
            bench::exchange(ctx, setup, bench::create_account_frame(name, "player pass 1"));
        if (!reply) {
            std::fprintf(stderr, "bench-guess-load: cannot create %s\n", name.c_str());
            return 1;
        }
    }

    std::atomic<bool> stop{false};
    std::atomic<long> guesses{0}, guesses_throttled{0};
    std::vector<std::thread> threads;
    for (long g = 0; g < guessers; ++g) {
        threads.emplace_back([&, g] {
            bench::ExchangeOptions options;
            options.port = port;
            options.source_address = kGuesserBase + 1 + static_cast<std::uint32_t>(g % addresses);
            for (long i = 0; !stop; ++i) {
                const std::string guess = "guess " + std::to_string(g) + " " + std::to_string(i);
                const auto reply = bench::exchange(
                    ctx, options, bench::change_password_frame(target, guess, "taken over"));
                guesses.fetch_add(1);
                if (reply && reply->message == kTooManyAttempts) guesses_throttled.fetch_add(1);
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(warmup_ms));
    const std::int64_t start = bench::monotonic_ns();
    const PlayerResult result = play(ctx, port, player, changes, pause_ms);
    const std::int64_t wall = bench::monotonic_ns() - start;
    stop = true;
    for (auto& thread : threads) thread.join();

    std::string waits;
    for (const double wait : result.waits_ms)
        waits += (waits.empty() ? "" : ",") + std::to_string(wait);
    std::printf(
        "changes=%ld changed=%ld throttled=%ld failed=%ld waits_ms=%s guesses=%ld "
        "guesses_throttled=%ld wall_ns=%" PRId64 "\n",
        changes, result.changed, result.throttled, result.failed, waits.c_str(), guesses.load(),
        guesses_throttled.load(), wall);
    SSL_CTX_free(ctx);
    return 0;
}
