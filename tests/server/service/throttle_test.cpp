// The throttling decisions, on a real store with a clock that the test moves.
#include "server/service/throttle.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "server/store/open_store.hpp"
#include "support/account_db.hpp"
#include "support/temp_dir.hpp"

namespace server::service {

using testing_support::TempDir;

namespace {

using namespace std::chrono_literals;

constexpr auto Go = ThrottleVerdict::Go;
constexpr auto Throttled = ThrottleVerdict::Throttled;

// Puts words instead of numbers into failure messages. The final return is reached just for a
// value outside the enumeration.
std::string_view verdict_name(ThrottleVerdict v) {
    switch (v) {
        case ThrottleVerdict::Go:
            return "go";
        case ThrottleVerdict::Throttled:
            return "throttled";
        case ThrottleVerdict::StoreFailed:
            return "store failed";
    }
    return "?";
}

// From the fifth failure on, the lock is 15 s times 2 to the power of (failures - 5): 10 failures
// give 15 * 32 = 480 s, and 11 would give 960 s but are held to 900 s. The entry with 200 failures
// checks that so many doublings do not overflow into a short or negative lock.
TEST(LockLength, DoublesFromTheFirstLockUpToTheLongest) {
    const ThrottleLimits limits;  // 5 failures; 15 s, doubling, at most 900 s
    const std::pair<std::int64_t, std::chrono::milliseconds> cases[] = {
        {0, 0s},   {4, 0s},    {5, 15s},   {6, 30s},   {7, 60s},   {8, 120s},
        {9, 240s}, {10, 480s}, {11, 900s}, {12, 900s}, {200, 900s}};
    for (const auto& [failures, lock] : cases)
        EXPECT_EQ(lock_length(failures, limits), lock) << failures << " failures";

    ThrottleLimits never = limits;
    // Zero turns locking off; it does not mean a lock before the first failure.
    never.failures_before_lock = 0;
    EXPECT_EQ(lock_length(1000, never), 0s);
}

TEST(ThrottleNameKey, FoldsAsciiLettersOnly) {
    EXPECT_EQ(throttle_name_key("Alice SMITH 42"), "alice smith 42");
    // Both bytes of the letter lie outside ASCII and must come through unchanged, or the key would
    // no longer be the same text.
    EXPECT_EQ(throttle_name_key("\xC3\x89mile"), "\xC3\x89mile");  // "Émile" keeps its É
}

// What a player or a guesser does, `after_ms` after the step before.
enum class Act {
    Fail,     // a password change with a wrong old password (or an unknown name)
    Succeed,  // a password change with the right one
    Request,  // any request, counted against its address
};

// One call to the throttle and the verdict it must give. Delays count from the step before, not
// from the start of the case.
struct Step {
    std::int64_t after_ms;
    Act act;
    std::string_view who;  // a user name, or an address for Request
    ThrottleVerdict expected;
};

// Steps run in order against one throttle with these limits, so the outcome of each depends on
// those before it.
struct Case {
    const char* name;
    ThrottleLimits limits;
    std::vector<Step> steps;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Repeats a step n times at a single moment: the first keeps its delay and the others get 0, so a
// delay of 1000 with n = 3 gives 1000, 0, 0.
std::vector<Step> times(int n, Step step) {
    std::vector<Step> steps(static_cast<std::size_t>(n), step);
    for (std::size_t i = 1; i < steps.size(); ++i) steps[i].after_ms = 0;
    return steps;
}

// Strings the parts together in the order given, so a part's first delay counts from the last step
// of the part before it.
std::vector<Step> join(std::initializer_list<std::vector<Step>> parts) {
    std::vector<Step> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Neighbouring parameters share their types, so the compiler cannot catch a swap: requests per
// minute come before failures, then window, first lock and longest lock.
ThrottleLimits limits_with(unsigned per_minute, unsigned failures, std::chrono::seconds window,
                           std::chrono::seconds first, std::chrono::seconds longest) {
    ThrottleLimits limits;
    limits.requests_per_address_per_minute = per_minute;
    limits.failures_before_lock = failures;
    limits.failure_window = window;
    limits.first_lock = first;
    limits.longest_lock = longest;
    return limits;
}

const ThrottleLimits defaults;
// Five failures at once, all let through. (times(): the steps after the first
// come at the same moment.)
const std::vector<Step> five_failures = times(5, {0, Act::Fail, "Alice", Go});

class ThrottleDecisions : public ::testing::TestWithParam<Case> {};

// Plays a case against a new database with a clock that moves only when a step says so, so a lock
// of many minutes takes no real time and can be tested to the millisecond.
TEST_P(ThrottleDecisions, FollowTheLimits) {
    // Declared before the store, so it is destroyed after it and the database is no longer in use
    // when the folder goes.
    TempDir dir;
    std::string error;
    const auto store = store::open_store(dir.path() / "accounts.db", error);
    ASSERT_TRUE(store) << error;
    std::int64_t now = 1'800'000'000'000;
    // The clock captures now by reference; a copy would stay at the starting time and no lock
    // would ever end. Its unit is the millisecond, as in after_ms.
    Throttle throttle(*store, GetParam().limits, [&now] { return now; });

    std::int64_t elapsed = 0;
    for (std::size_t i = 0; i < GetParam().steps.size(); ++i) {
        const Step& step = GetParam().steps[i];
        now += step.after_ms;
        elapsed += step.after_ms;
        // Fail and Succeed make the same call, since admit_attempt() already counts the attempt as
        // a failure. A Fail step therefore needs nothing further.
        const ThrottleVerdict verdict = step.act == Act::Request ? throttle.admit_request(step.who)
                                                                 : throttle.admit_attempt(step.who);
        // Clears the failures only after an admitted attempt. A refused one never gets its
        // password checked, so calling succeeded() for it would lift the lock it has just met.
        if (verdict == Go && step.act == Act::Succeed) throttle.succeeded(step.who);
        EXPECT_EQ(verdict_name(verdict), verdict_name(step.expected))
            << "step " << i + 1 << " (" << step.who << ") at " << elapsed << " ms";
    }
}

// Pairs such as 14'999 and then 1 probe both sides of a boundary: a lock of 15 s still holds after
// 14,999 ms and is over at 15,000. Refused attempts do not prolong it, or the step 1 ms later
// would fail. The address cases work alike: with two requests a minute, the later delays 1000 +
// 30,000 + 28,999 + 1 add up to 60,000 ms, when the first two stop counting, although three
// refusals came in between.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThrottleDecisions,
    ::testing::Values(
        Case{"under the limit: four failures, then the right password", defaults,
             join({times(4, {0, Act::Fail, "Alice", Go}), {{1000, Act::Succeed, "Alice", Go}}})},
        Case{"at five failures the name is locked for 15 s after the latest", defaults,
             join({five_failures,
                   {{0, Act::Succeed, "Alice", Throttled},
                    {14'999, Act::Succeed, "Alice", Throttled},
                    {1, Act::Succeed, "Alice", Go}}})},
        Case{"each further failure doubles the lock", defaults,
             join({five_failures,
                   {{15'000, Act::Fail, "Alice", Go},
                    {29'999, Act::Fail, "Alice", Throttled},
                    {1, Act::Fail, "Alice", Go},
                    {59'999, Act::Fail, "Alice", Throttled},
                    {1, Act::Fail, "Alice", Go},
                    {119'999, Act::Succeed, "Alice", Throttled},
                    {1, Act::Succeed, "Alice", Go}}})},
        Case{"the lock stops growing at the longest lock", limits_with(30, 5, 3600s, 15s, 60s),
             join({five_failures,
                   {{15'000, Act::Fail, "Alice", Go},
                    {30'000, Act::Fail, "Alice", Go},
                    {60'000, Act::Fail, "Alice", Go},
                    {59'999, Act::Fail, "Alice", Throttled},
                    {1, Act::Fail, "Alice", Go},
                    {59'999, Act::Fail, "Alice", Throttled},
                    {1, Act::Fail, "Alice", Go}}})},
        Case{"a success clears the failures: five more before the next lock", defaults,
             join({five_failures,
                   {{15'000, Act::Succeed, "Alice", Go}},
                   times(5, {0, Act::Fail, "Alice", Go}),
                   {{0, Act::Fail, "Alice", Throttled}}})},
        Case{"failures older than the window no longer count", defaults,
             join({times(4, {0, Act::Fail, "Alice", Go}),
                   {{899'999, Act::Fail, "Alice", Go}, {0, Act::Fail, "Alice", Throttled}},
                   // 15 s on, only the fifth is in the window: four more go.
                   {{15'000, Act::Fail, "Alice", Go}},
                   times(3, {0, Act::Fail, "Alice", Go}),
                   {{0, Act::Fail, "Alice", Throttled}}})},
        Case{"names are locked without regard to ASCII case; other names are not", defaults,
             join({{{0, Act::Fail, "alice", Go},
                    {0, Act::Fail, "ALICE", Go},
                    {0, Act::Fail, "Alice", Go},
                    {0, Act::Fail, "aLiCe", Go},
                    {0, Act::Fail, "alicE", Go},
                    {0, Act::Succeed, "ALICE", Throttled},
                    {0, Act::Succeed, "Alicia", Go},
                    {0, Act::Succeed, "alice ", Go}}})},
        Case{"with locking off, failures never lock", limits_with(30, 0, 900s, 15s, 900s),
             join({times(50, {0, Act::Fail, "Alice", Go}), {{0, Act::Succeed, "Alice", Go}}})},
        Case{"an address makes 30 requests a minute; others are apart", defaults,
             join({times(30, {0, Act::Request, "192.0.2.1", Go}),
                   {{0, Act::Request, "192.0.2.1", Throttled},
                    {0, Act::Request, "192.0.2.10", Go},
                    {0, Act::Request, "[2001:db8::1]", Go},
                    {59'999, Act::Request, "192.0.2.1", Throttled}},
                   times(30, {1, Act::Request, "192.0.2.1", Go}),
                   {{0, Act::Request, "192.0.2.1", Throttled}}})},
        Case{"refused requests do not count: the address is free a minute after its limit",
             limits_with(2, 5, 900s, 15s, 900s),
             join({times(2, {0, Act::Request, "192.0.2.1", Go}),
                   {{1000, Act::Request, "192.0.2.1", Throttled},
                    {30'000, Act::Request, "192.0.2.1", Throttled},
                    {28'999, Act::Request, "192.0.2.1", Throttled},
                    {1, Act::Request, "192.0.2.1", Go}}})},
        Case{"with no address limit, every request goes", limits_with(0, 5, 900s, 15s, 900s),
             times(100, {0, Act::Request, "192.0.2.1", Go})}),
    [](const ::testing::TestParamInfo<Case>& info) { return "case" + std::to_string(info.index); });

TEST(Throttle, LocksANameWhileItsAttemptsAreStillRunning) {
    // Attempts are counted as failures until they succeed, so guesses that
    // arrive together cannot all slip in before the first one has failed.
    TempDir dir;
    std::string error;
    const auto store = store::open_store(dir.path() / "accounts.db", error);
    ASSERT_TRUE(store) << error;
    // The clock stands still, so no lock can run out by itself and the last Go below must come
    // from succeeded().
    Throttle throttle(*store, ThrottleLimits{}, [] { return std::int64_t{1'800'000'000'000}; });
    for (int i = 0; i < 5; ++i) EXPECT_EQ(throttle.admit_attempt("Player One"), Go) << i;
    // The sixth attempt meets five that are still undecided. It uses another case of the name, as
    // the success below does, and all of them share one count.
    EXPECT_EQ(throttle.admit_attempt("player one"), Throttled);
    // The player's own attempt among them succeeds: the name is free again.
    throttle.succeeded("PLAYER ONE");
    EXPECT_EQ(throttle.admit_attempt("Player One"), Go);
}

// With both limits at 0 each call must be let through without a trace in the database.
TEST(Throttle, WritesNothingWhenItsLimitsAreOff) {
    TempDir dir;
    std::string error;
    const auto path = dir.path() / "accounts.db";
    const auto store = store::open_store(path, error);
    ASSERT_TRUE(store) << error;
    Throttle throttle(*store, limits_with(0, 0, 900s, 15s, 900s));
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(throttle.admit_request("192.0.2.1"), Go);
        EXPECT_EQ(throttle.admit_attempt("Someone"), Go);
    }
    // Counts the rows in the file itself, since the verdicts alone would not show whether anything
    // had been recorded.
    EXPECT_EQ(count_attempt_rows(path), 0);
}

}  // namespace

}  // namespace server::service
