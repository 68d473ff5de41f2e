// What the accept loop decides with, on its own: the parking place that
// holds connections for a while, and the memory of penalised addresses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/front/address_penalties.hpp"
#include "server/front/parked_connections.hpp"

namespace server::front {

namespace {

using namespace std::chrono_literals;
using Then = ParkedConnections::Then;
using Clock = ParkedConnections::Clock;

// Drives the parking place and the penalty memory with hand-made time points instead of a running
// clock, so waits of seconds or minutes are tested without sleeping. Connections are parked with
// what to do next and come back from take_due once their wait is over; addresses are marked and
// later asked about at chosen times. Both depend solely on the times passed in, which lets each
// test probe just before and exactly at a limit.
AcceptedConnection from(std::string peer) {
    return AcceptedConnection{net::UniqueSocket(), std::move(peer), {}, {}};
}

std::vector<std::string> peers(const std::vector<ParkedConnections::Parked>& parked) {
    std::vector<std::string> names;
    for (const auto& p : parked) names.push_back(p.connection.peer);
    return names;
}

TEST(ParkedConnections, HandsBackEachConnectionWhenItsWaitHasEndedInArrivalOrder) {
    ParkedConnections parked(8, 1000ms);
    const Clock::time_point t0{};
    auto a = from("192.0.2.1:1000"), b = from("192.0.2.2:1000"), c = from("192.0.2.1:1001");
    ASSERT_TRUE(parked.try_park(a, Then::Serve, t0));
    ASSERT_TRUE(parked.try_park(b, Then::Close, t0 + 200ms));
    ASSERT_TRUE(parked.try_park(c, Then::Serve, t0 + 700ms));
    // The earliest arrival sets the next due time: parked at t0 with a 1000 ms wait, it is due at
    // t0 + 1000 ms.
    EXPECT_EQ(parked.next_due(), t0 + 1000ms);

    EXPECT_TRUE(parked.take_due(t0 + 999ms).empty());
    // At 1200 ms the first (due at 1000) and the second (due at exactly 1200) both come out, so a
    // wait ends on its limit, not after it. The third, parked at 700, stays until 1700.
    const auto first = parked.take_due(t0 + 1200ms);
    EXPECT_EQ(peers(first), (std::vector<std::string>{"192.0.2.1:1000", "192.0.2.2:1000"}));
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].then, Then::Serve);
    EXPECT_EQ(first[1].then, Then::Close);
    EXPECT_EQ(parked.next_due(), t0 + 1700ms);

    EXPECT_EQ(peers(parked.take_due(t0 + 5s)), (std::vector<std::string>{"192.0.2.1:1001"}));
    EXPECT_EQ(parked.next_due(), std::nullopt);
    EXPECT_EQ(parked.size(), 0u);
}

TEST(ParkedConnections, WhenFullLeavesTheConnectionWithTheCaller) {
    ParkedConnections parked(2, 1000ms);
    const Clock::time_point t0{};
    auto a = from("a:1"), b = from("b:1"), c = from("c:1");
    ASSERT_TRUE(parked.try_park(a, Then::Close, t0));
    ASSERT_TRUE(parked.try_park(b, Then::Close, t0));
    EXPECT_FALSE(parked.try_park(c, Then::Serve, t0));
    // A refused connection must not have been moved from: the caller still owns it, and the same
    // object is parked successfully below.
    EXPECT_EQ(c.peer, "c:1");
    EXPECT_EQ(parked.size(), 2u);
    // Room again once one is due.
    EXPECT_EQ(parked.take_due(t0 + 1s).size(), 2u);
    EXPECT_TRUE(parked.try_park(c, Then::Serve, t0 + 1s));
}

TEST(AddressPenalties, RemembersAnAddressForItsTimeAfterTheLatestRefusal) {
    AddressPenalties penalties(60s);
    const AddressPenalties::Clock::time_point t0{};
    EXPECT_FALSE(penalties.penalised("192.0.2.1", t0));

    penalties.mark("192.0.2.1", t0);
    EXPECT_TRUE(penalties.penalised("192.0.2.1", t0 + 59s));
    EXPECT_FALSE(penalties.penalised("192.0.2.2", t0 + 1s));
    EXPECT_FALSE(penalties.penalised("[2001:db8::1]", t0 + 1s));

    // A further refusal starts the time again.
    penalties.mark("192.0.2.1", t0 + 50s);
    // 100 s is past the first mark's end at 60 s, so this holds only through the second mark,
    // which runs from 50 to 110 s. At exactly 110 s the penalty is already over.
    EXPECT_TRUE(penalties.penalised("192.0.2.1", t0 + 100s));
    EXPECT_FALSE(penalties.penalised("192.0.2.1", t0 + 110s));
}

TEST(AddressPenalties, AddressesSeenOnceAreForgottenWhileOthersAreKept) {
    AddressPenalties penalties(10s);
    const AddressPenalties::Clock::time_point t0{};
    // Marked first but with the latest time, so the thousand marks that follow, at 0 to 999 s,
    // must not push it out. With 10 s each, at 1005 s this one (until 1010) and 999 (until 1009)
    // still count, while 900 ended at 910.
    penalties.mark("[2001:db8::ffff]", t0 + 1000s);
    for (int i = 0; i < 1000; ++i)
        penalties.mark("[2001:db8::" + std::to_string(i) + "]", t0 + std::chrono::seconds(i));
    EXPECT_TRUE(penalties.penalised("[2001:db8::ffff]", t0 + 1005s));
    EXPECT_TRUE(penalties.penalised("[2001:db8::999]", t0 + 1005s));
    EXPECT_FALSE(penalties.penalised("[2001:db8::900]", t0 + 1005s));
}

}  // namespace

}  // namespace server::front
