/*
 * Checks that a hash verifies just the password it was made from, that costs map to the expected
 * Argon2id parameters and names, and that slots are handed out in the order of asking. The hashing
 * tests share a fixture that initialises the hasher before any of them runs. The slot tests hash
 * nothing: they use real threads and the number of waiters to bring about a known order.
 */
#include "server/service/password_hasher.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace server::service {

namespace {

class PasswordHasherTest : public ::testing::Test {
  protected:
    // Runs once per suite, and HashCosts inherits it, so its hashes are prepared too.
    static void SetUpTestSuite() { ASSERT_TRUE(PasswordHasher::initialise()); }
};

TEST_F(PasswordHasherTest, VerifiesOnlyTheHashedPassword) {
    PasswordHasher hasher(HashCost::Min, 1);
    const auto hash = hasher.hash("correct horse");
    ASSERT_TRUE(hash);
    EXPECT_TRUE(hasher.verify(*hash, "correct horse"));
    EXPECT_FALSE(hasher.verify(*hash, "Correct horse"));
    EXPECT_FALSE(hasher.verify(*hash, "correct horse "));
    EXPECT_FALSE(hasher.verify(*hash, ""));
    // Text that is no encoded hash counts as a mismatch.
    EXPECT_FALSE(hasher.verify("not a hash", "correct horse"));
    // Each hash has its own salt.
    EXPECT_NE(hasher.hash("correct horse"), hash);
}

struct CostCase {
    HashCost cost;
    const char* parameters;  // as the encoded hash states them
};

void PrintTo(const CostCase& c, std::ostream* os) {
    *os << c.parameters;
}

class HashCosts : public PasswordHasherTest, public ::testing::WithParamInterface<CostCase> {};

TEST_P(HashCosts, AreArgon2idWithTheChosenLimits) {
    PasswordHasher hasher(GetParam().cost, 1);
    const auto hash = hasher.hash("pass");
    ASSERT_TRUE(hash);
    // The closing "$" ends the match exactly, so "p=1" cannot pass for "p=10".
    EXPECT_TRUE(hash->starts_with(std::string("$argon2id$v=19$") + GetParam().parameters + "$"))
        << *hash;
}

INSTANTIATE_TEST_SUITE_P(Cases, HashCosts,
                         ::testing::Values(CostCase{HashCost::Interactive, "m=65536,t=2,p=1"},
                                           CostCase{HashCost::Min, "m=8,t=1,p=1"}),
                         [](const auto& info) {
                             // GoogleTest allows no "=" or "," in test names, so the parameters
                             // cannot serve as names.
                             return info.param.cost == HashCost::Min ? "Min" : "Interactive";
                         });

// Three waiters queue up behind a held slot in a known order; each must be
// served in that order, one after another.
TEST(FifoSlots, HandsOutSlotsInTheOrderTheyWereAskedFor) {
    FifoSlots slots(1);
    slots.acquire();
    std::mutex mutex;
    std::vector<int> served;
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&, i] {
            // The slot is taken before the mutex and given back after it, so the order in served
            // is the order in which slots were granted.
            SlotGuard slot(slots);
            std::lock_guard lock(mutex);
            served.push_back(i);
        });
        // The next waiter starts only once this one holds its ticket.
        while (slots.waiting() < static_cast<std::size_t>(i + 1)) std::this_thread::yield();
    }
    // One release is enough for all three, as each guard passes the slot on.
    slots.release();
    for (auto& waiter : waiters) waiter.join();
    EXPECT_EQ(served, (std::vector<int>{0, 1, 2}));
}

TEST(FifoSlots, LetsAsManyHoldersInAsThereAreSlots) {
    FifoSlots slots(2);
    slots.acquire();
    // If the second slot were not granted, the join below would hang.
    std::thread second([&] { SlotGuard slot(slots); });  // must not wait for the first
    second.join();
    slots.release();
    EXPECT_EQ(slots.waiting(), 0u);
}

TEST(HashCostNames, AreParsed) {
    EXPECT_EQ(parse_hash_cost("interactive"), HashCost::Interactive);
    EXPECT_EQ(parse_hash_cost("moderate"), HashCost::Moderate);
    EXPECT_EQ(parse_hash_cost("min"), HashCost::Min);
    // Names are matched with their exact case.
    EXPECT_EQ(parse_hash_cost("Interactive"), std::nullopt);
    EXPECT_EQ(parse_hash_cost(""), std::nullopt);
}

}  // namespace

}  // namespace server::service
