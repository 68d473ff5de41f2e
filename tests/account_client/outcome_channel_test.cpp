// The outcome channel between request workers and their form.
#include "account_client/outcome_channel.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using account_client::AccountRequestOutcome;
using account_client::OutcomeReceiver;
using account_client::OutcomeSender;
using account_client::ReceiveStatus;
using account_client::make_channel;

namespace {

// Gives each n a distinct outcome, so a lost or swapped value shows: 7 becomes {false, "7"}, 2
// becomes {true, "2"}.
AccountRequestOutcome outcome(int n) {
    return {n % 2 == 0, std::to_string(n)};
}

TEST(OutcomeChannel, ReceivesInOrderThenReportsEmpty) {
    auto [sender, receiver] = make_channel<AccountRequestOutcome>();
    EXPECT_EQ(receiver.try_receive().status, ReceiveStatus::Empty);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(sender.send(outcome(i)));
    for (int i = 0; i < 3; ++i) {
        auto received = receiver.try_receive();
        ASSERT_EQ(received.status, ReceiveStatus::Value);
        EXPECT_EQ(*received.value, outcome(i));
    }
    EXPECT_EQ(receiver.try_receive().status, ReceiveStatus::Empty);
}

TEST(OutcomeChannel, DisconnectedOnlyAfterEverySenderAndQueuedValueIsGone) {
    auto [sender, receiver] = make_channel<AccountRequestOutcome>();
    {
        // The copy keeps the channel open after the original has been moved from and its new owner
        // destroyed, hence Empty and not Disconnected below.
        OutcomeSender clone = sender;
        { OutcomeSender moved = std::move(sender); }
        EXPECT_EQ(receiver.try_receive().status, ReceiveStatus::Empty);
        EXPECT_TRUE(clone.send(outcome(7)));
    }
    // No sender is left at this point, yet the queued value is still delivered; only the receive
    // after it reports Disconnected.
    auto last = receiver.try_receive();
    ASSERT_EQ(last.status, ReceiveStatus::Value);
    EXPECT_EQ(*last.value, outcome(7));
    EXPECT_EQ(receiver.try_receive().status, ReceiveStatus::Disconnected);
}

TEST(OutcomeChannel, SendAfterReceiverIsGoneIsDropped) {
    auto channel = make_channel<AccountRequestOutcome>();
    OutcomeSender sender = channel.first;
    // True means only that the receiver still existed: this value is never received.
    EXPECT_TRUE(sender.send(outcome(1)));
    { OutcomeReceiver gone = std::move(channel.second); }
    EXPECT_FALSE(sender.send(outcome(2)));
}

TEST(OutcomeChannel, ManyProducersKeepTheirOwnOrder) {
    constexpr int kProducers = 4, kEach = 200;
    auto [sender, receiver] = make_channel<AccountRequestOutcome>();
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([clone = sender, p] {
            // The number names both producer and position: producer 2 sends "405" as its sixth
            // value, and 405 / 200 = 2, 405 % 200 = 5.
            for (int i = 0; i < kEach; ++i) clone.send({true, std::to_string(p * kEach + i)});
        });
    // The position expected next from each producer. Values of different producers may interleave
    // freely.
    std::vector<int> next(kProducers, 0);
    int received = 0;
    while (received < kProducers * kEach) {
        auto r = receiver.try_receive();
        if (r.status != ReceiveStatus::Value) {
            std::this_thread::yield();
            continue;
        }
        const int n = std::stoi(r.value->message);
        EXPECT_EQ(n % kEach, next[n / kEach]++);
        ++received;
    }
    for (auto& t : producers) t.join();
    // Still Empty after all threads have ended, because the test's own sender is alive.
    EXPECT_EQ(receiver.try_receive().status, ReceiveStatus::Empty);
}

// Sends may land before or after the receiver goes, so their results are not checked. What counts
// is that the threads finish and that a later send is refused.
TEST(OutcomeChannel, ReceiverDroppedWhileProducersSend) {
    auto channel = make_channel<AccountRequestOutcome>();
    std::vector<std::thread> producers;
    for (int p = 0; p < 3; ++p)
        producers.emplace_back([clone = channel.first] {
            for (int i = 0; i < 500; ++i) clone.send(outcome(i));
        });
    { OutcomeReceiver gone = std::move(channel.second); }
    for (auto& t : producers) t.join();
    EXPECT_FALSE(channel.first.send(outcome(0)));
}

}  // namespace
