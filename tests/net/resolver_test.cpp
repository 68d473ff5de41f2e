// The wait for the resolver: an answer in time is used, a late or missing
// one ends the wait by its deadline, and the resolver's thread finishes on
// its own without touching anything the waiting side has dropped.
#include "net/resolver.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

net::AddressList loopback(std::uint16_t port) {
    return {*net::parse_socket_address("127.0.0.1:" + std::to_string(port))};
}

// A resolver that answers only once the test opens it, and tells when it has.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    bool answered = false;

    void open_and_wait_for_answer() {
        std::unique_lock lock(mutex);
        open = true;
        changed.notify_all();
        changed.wait(lock, [this] { return answered; });
    }
};

net::HostResolver gated_resolver(std::shared_ptr<Gate> gate) {
    return [gate](const std::string&, std::uint16_t port) -> std::optional<net::AddressList> {
        std::unique_lock lock(gate->mutex);
        gate->changed.wait(lock, [&] { return gate->open; });
        gate->answered = true;
        gate->changed.notify_all();
        return loopback(port);
    };
}

TEST(ResolveHostUntil, UsesAnAnswerThatComesInTime) {
    const auto addresses = net::resolve_host_until(
        "accounts.example.org", 6678, net::Deadline::after(10s),
        [](const std::string& host, std::uint16_t port) -> std::optional<net::AddressList> {
            if (host != "accounts.example.org") return std::nullopt;
            return loopback(port);
        });
    ASSERT_TRUE(addresses);
    ASSERT_EQ(addresses->size(), 1u);
    EXPECT_EQ(net::format_socket_address((*addresses)[0]), "127.0.0.1:6678");
}

TEST(ResolveHostUntil, PassesOnAResolverFailure) {
    EXPECT_FALSE(net::resolve_host_until(
        "accounts.example.org", 6678, net::Deadline::after(10s),
        [](const std::string&, std::uint16_t) -> std::optional<net::AddressList> { return {}; }));
}

TEST(ResolveHostUntil, StopsWaitingForAResolverThatDoesNotAnswer) {
    auto gate = std::make_shared<Gate>();
    const auto started = Clock::now();
    EXPECT_FALSE(net::resolve_host_until("accounts.example.org", 6678, net::Deadline::after(200ms),
                                         gated_resolver(gate)));
    EXPECT_LT(Clock::now() - started, 10s);
    // The late answer goes nowhere: the resolver's thread ends on its own.
    gate->open_and_wait_for_answer();
}

TEST(ResolveHostUntil, DoesNotStartAfterTheDeadline) {
    std::atomic<int> calls{0};
    EXPECT_FALSE(net::resolve_host_until(
        "accounts.example.org", 6678, net::Deadline(Clock::now() - 1ms),
        [&calls](const std::string&, std::uint16_t) -> std::optional<net::AddressList> {
            ++calls;
            return net::AddressList{};
        }));
    EXPECT_EQ(calls.load(), 0);
}

// Lookups one after another reuse their helpers instead of a thread each:
// some of them run on a thread that has run a lookup before. (A few helpers
// may be idle from earlier cases; there are more lookups than that.)
TEST(ResolveHostUntil, LookupsOneAfterAnotherReuseTheirHelpers) {
    static thread_local int lookups_on_this_thread = 0;
    int most_on_one_thread = 0;
    for (int i = 0; i < 8; ++i) {
        const auto addresses = net::resolve_host_until(
            "accounts.example.org", 6678, net::Deadline::after(10s),
            [&](const std::string&, std::uint16_t port) -> std::optional<net::AddressList> {
                most_on_one_thread = std::max(most_on_one_thread, ++lookups_on_this_thread);
                return loopback(port);
            });
        ASSERT_TRUE(addresses) << "lookup " << i;
    }
    EXPECT_EQ(lookups_on_this_thread, 0) << "a lookup ran on the caller's thread";
    EXPECT_GT(most_on_one_thread, 1) << "every lookup started a thread of its own";
}

// A lookup that hangs keeps its own helper: the next ones are answered
// meanwhile, not queued behind it.
TEST(ResolveHostUntil, ALookupThatHangsDoesNotHoldUpTheNextOnes) {
    auto gate = std::make_shared<Gate>();
    EXPECT_FALSE(net::resolve_host_until("hangs.example.org", 6678, net::Deadline::after(100ms),
                                         gated_resolver(gate)));
    for (int i = 0; i < 3; ++i) {
        const auto addresses = net::resolve_host_until(
            "accounts.example.org", 6678, net::Deadline::after(10s),
            [](const std::string&, std::uint16_t port) -> std::optional<net::AddressList> {
                return loopback(port);
            });
        EXPECT_TRUE(addresses) << "lookup " << i << " waited behind the one that hangs";
    }
    gate->open_and_wait_for_answer();
}

// Starting a lookup does not wait for it: the caller goes on with other
// work while the resolver has not answered, and the answer is there to wait
// for afterwards.
TEST(StartHostLookup, ReturnsBeforeTheResolverAnswersAndTheAnswerIsKept) {
    auto gate = std::make_shared<Gate>();
    auto lookup = net::start_host_lookup("accounts.example.org", 6678, gated_resolver(gate));
    ASSERT_TRUE(lookup);
    {
        const std::lock_guard lock(gate->mutex);
        EXPECT_FALSE(gate->answered) << "the start waited for the resolver";
    }
    std::thread opener([gate] { gate->open_and_wait_for_answer(); });
    const auto addresses = lookup->wait_until(net::Deadline::after(10s));
    opener.join();
    ASSERT_TRUE(addresses);
    ASSERT_EQ(addresses->size(), 1u);
    EXPECT_EQ(net::format_socket_address((*addresses)[0]), "127.0.0.1:6678");
}

TEST(ResolveHost, SystemResolverGivesLoopbackAddressesWithThePort) {
    const auto addresses = net::resolve_host("localhost", 6678);
    ASSERT_TRUE(addresses);
    ASSERT_FALSE(addresses->empty());
    for (const auto& address : *addresses) {
        const std::string text = net::format_socket_address(address);
        EXPECT_TRUE(text == "127.0.0.1:6678" || text == "[::1]:6678") << text;
    }
    EXPECT_FALSE(net::resolve_host("no-such-host.invalid", 6678));
}

}  // namespace
