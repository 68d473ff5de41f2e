// Connections waiting for their PROXY header: each is let go as soon as its
// header is whole or wrong, or when its time is up, whatever the others do.
#include "server/front/awaiting_headers.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace {

using server::front::AwaitingHeaders;
using namespace std::chrono_literals;

struct Pair {
    server::front::AcceptedConnection accepted;  // non-blocking, as the accept loop has it
    net::UniqueSocket client_side;
};

// A connection that the accept loop took from the front at `peer`.
Pair make_pair(const std::string& peer) {
    int fds[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    EXPECT_EQ(fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
    return {{net::UniqueSocket(fds[0]), peer, {}, {}}, net::UniqueSocket(fds[1])};
}

void send_text(const net::UniqueSocket& socket, const std::string& text) {
    ASSERT_EQ(::send(socket.get(), text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
}

// One poll round with no wait, then advance: finished peers -> valid.
std::map<std::string, bool> round(AwaitingHeaders& awaiting,
                                  AwaitingHeaders::Clock::time_point now) {
    std::vector<pollfd> entries;
    awaiting.add_poll_entries(entries);
    ::poll(entries.data(), entries.size(), 0);
    std::map<std::string, bool> finished;
    for (auto& done : awaiting.advance(entries, now)) {
        EXPECT_TRUE(done.connection.socket.valid());
        finished[done.connection.peer] = done.valid;
    }
    return finished;
}

TEST(AwaitingHeaders, LetsEachGoWhenItsHeaderIsDecidedOrItsTimeIsUp) {
    const auto start = AwaitingHeaders::Clock::now();
    AwaitingHeaders awaiting(8, 1000ms);
    Pair whole = make_pair("127.0.0.1:1001"), slow = make_pair("127.0.0.1:1002"),
         garbage = make_pair("127.0.0.1:1003"), silent = make_pair("127.0.0.1:1004"),
         health = make_pair("127.0.0.1:1005");
    ASSERT_TRUE(awaiting.try_add(whole.accepted, start));
    ASSERT_TRUE(awaiting.try_add(slow.accepted, start));
    ASSERT_TRUE(awaiting.try_add(garbage.accepted, start));
    ASSERT_TRUE(awaiting.try_add(silent.accepted, start));
    ASSERT_TRUE(awaiting.try_add(health.accepted, start + 500ms));
    EXPECT_EQ(awaiting.next_deadline(), start + 1000ms);

    send_text(whole.client_side, "PROXY TCP4 127.0.0.2 127.0.0.1 40000 6678\r\n\x16\x03");
    send_text(slow.client_side, "PROXY TCP4 127.0.0.3 ");
    send_text(garbage.client_side, "\x16\x03\x01\x02\x00");
    send_text(health.client_side, std::string("\r\n\r\n\0\r\nQUIT\n\x20\x00\x00", 15));
    EXPECT_EQ(round(awaiting, start + 10ms),
              (std::map<std::string, bool>{{"127.0.0.2:40000", true}, {"127.0.0.1:1003", false}}));
    EXPECT_EQ(awaiting.size(), 3u);

    send_text(slow.client_side, "127.0.0.1 40001 6678\r\n");
    send_text(health.client_side, std::string("\0", 1));
    // A health check's LOCAL header names no client: the front's own address stays.
    EXPECT_EQ(round(awaiting, start + 20ms),
              (std::map<std::string, bool>{{"127.0.0.3:40001", true}, {"127.0.0.1:1005", true}}));

    EXPECT_TRUE(round(awaiting, start + 999ms).empty());
    EXPECT_EQ(round(awaiting, start + 1000ms),
              (std::map<std::string, bool>{{"127.0.0.1:1004", false}}));
    EXPECT_EQ(awaiting.size(), 0u);
    EXPECT_FALSE(awaiting.next_deadline().has_value());
}

TEST(AwaitingHeaders, HoldsNoMoreThanItsCapacity) {
    const auto now = AwaitingHeaders::Clock::now();
    AwaitingHeaders awaiting(2, 1000ms);
    Pair a = make_pair("a"), b = make_pair("b"), c = make_pair("c");
    EXPECT_TRUE(awaiting.try_add(a.accepted, now));
    EXPECT_TRUE(awaiting.try_add(b.accepted, now));
    EXPECT_FALSE(awaiting.try_add(c.accepted, now));
    EXPECT_TRUE(c.accepted.socket.valid());  // still the caller's to close
}

TEST(AwaitingHeaders, AFrontThatClosesBeforeItsHeaderIsRefused) {
    const auto now = AwaitingHeaders::Clock::now();
    AwaitingHeaders awaiting(2, 1000ms);
    Pair gone = make_pair("127.0.0.1:9");
    ASSERT_TRUE(awaiting.try_add(gone.accepted, now));
    gone.client_side.reset();
    EXPECT_EQ(round(awaiting, now), (std::map<std::string, bool>{{"127.0.0.1:9", false}}));
}

}  // namespace
