/*
 * Checks that a hash verifies its own password and no near miss, that the encoded text states the
 * chosen cost, and that cost names are parsed exactly. The tests that hash depend on a one-time
 * initialise() before the first hasher is made; parsing a cost name does without it.
 */
#include "server/password_hasher.hpp"

#include <gtest/gtest.h>

namespace {

class PasswordHasherTest : public ::testing::Test {
  protected:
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
    // Text that is no encoded hash counts as a failed match, not as a separate error.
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

// Takes the suite set-up from the fixture and adds only the parameter interface, since
// TestWithParam would bring in a second Test base.
class HashCosts : public PasswordHasherTest, public ::testing::WithParamInterface<CostCase> {};

TEST_P(HashCosts, AreArgon2idWithTheChosenLimits) {
    PasswordHasher hasher(GetParam().cost, 1);
    const auto hash = hasher.hash("pass");
    ASSERT_TRUE(hash);
    // The closing $ ends the match at p=1, so p=10 would fail.
    EXPECT_TRUE(hash->starts_with(std::string("$argon2id$v=19$") + GetParam().parameters + "$"))
        << *hash;
}

INSTANTIATE_TEST_SUITE_P(Cases, HashCosts,
                         ::testing::Values(CostCase{HashCost::Interactive, "m=65536,t=2,p=1"},
                                           CostCase{HashCost::Min, "m=8,t=1,p=1"}),
                         [](const auto& info) {
                             // Any cost but Min is named Interactive; a third case needs its own
                             // name, as test names must be unique.
                             return info.param.cost == HashCost::Min ? "Min" : "Interactive";
                         });

TEST(HashCostNames, AreParsed) {
    EXPECT_EQ(parse_hash_cost("interactive"), HashCost::Interactive);
    EXPECT_EQ(parse_hash_cost("moderate"), HashCost::Moderate);
    EXPECT_EQ(parse_hash_cost("min"), HashCost::Min);
    EXPECT_EQ(parse_hash_cost("Interactive"), std::nullopt);
    EXPECT_EQ(parse_hash_cost(""), std::nullopt);
}

}  // namespace
