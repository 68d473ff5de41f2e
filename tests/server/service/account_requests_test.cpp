// Account requests end to end: the built server, a TLS client and the
// database the server writes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "server/service/password_hasher.hpp"
#include "server/store/open_store.hpp"
#include "support/account_db.hpp"
#include "support/running_server.hpp"

namespace server::service {

namespace {

// Compares the flag and the text together, so the right words with the wrong outcome still fail a
// test.
struct Reply {
    bool success;
    std::string message;
    bool operator==(const Reply&) const = default;
};

// GoogleTest finds this through the namespace of Reply, so it must stay beside the type; a failed
// comparison then shows the outcome and the quoted text instead of raw bytes.
void PrintTo(const Reply& r, std::ostream* os) {
    *os << (r.success ? "success " : "refusal ") << '"' << r.message << '"';
}

// A missing response stays empty, and an empty optional equals no Reply, so a request that got no
// answer fails against each expected value below.
std::optional<Reply> as_reply(const std::optional<protocol::AccountResponse>& response) {
    if (!response) return std::nullopt;
    return Reply{response->success, response->message};
}

// Messages are compared whole; rewording one in the server means changing it here too.
const Reply created{true, "Account created"};
const Reply changed{true, "Password changed"};
const Reply taken{false, "Username already taken"};
const Reply invalid_credentials{false, "Invalid username or password"};
const Reply invalid_request{false, "Invalid request"};

// GoogleTest builds a new fixture object for each test, so each has a RunningServer of its own.
// The account counts below rely on that: they include just what the test itself created.
class AccountRequestsTest : public ::testing::Test {
  protected:
    // A fatal failure here skips the test body but not TearDown(), which is why TearDown() asks
    // started() again before it stops anything.
    void SetUp() override { ASSERT_TRUE(server_.started()) << server_.start_log(); }
    void TearDown() override {
        if (server_.started()) {
            EXPECT_EQ(server_.process().stop(), 0) << server_.process().log();
        }
    }

    std::optional<Reply> create(std::string_view name, std::string_view password) {
        return as_reply(create_account(server_.port(), server_.client(), name, password));
    }
    // The old password comes before the new one. Both are string views, so swapped arguments would
    // compile.
    std::optional<Reply> change(std::string_view name, std::string_view old_password,
                                std::string_view new_password) {
        return as_reply(
            change_password(server_.port(), server_.client(), name, old_password, new_password));
    }
    // Sends the bytes as they are, which lets a test send a record that the typed helpers above
    // could not build.
    std::optional<Reply> send(const protocol::Bytes& record) {
        return as_reply(exchange(server_.port(), server_.client(), record));
    }
    // Maps each stored name to its encoded hash, read straight from the database file rather than
    // asked of the server. ASSERT_ macros need a function that returns void, so an unreadable
    // database is recorded with EXPECT_TRUE and an empty map returned; a test that expects no
    // accounts still fails then.
    std::map<std::string, std::string> accounts() {
        auto found = read_accounts(server_.db_path());
        EXPECT_TRUE(found) << "the database cannot be read, or holds a name twice";
        return found.value_or(std::map<std::string, std::string>{});
    }

    RunningServer server_;
};

TEST_F(AccountRequestsTest, CreatesAnAccountOnceWhateverTheCaseOfItsName) {
    EXPECT_EQ(create("Alice Smith", "pass word"), created);
    // One retry brings another password and the next brings the original one; both are refused, so
    // knowing the password makes no difference to a taken name.
    EXPECT_EQ(create("ALICE SMITH", "other pass"), taken);
    EXPECT_EQ(create("alice smith", "pass word"), taken);

    const auto stored = accounts();
    ASSERT_EQ(stored.size(), 1u);
    // The name is matched without regard to case but stored in the case it was created with.
    EXPECT_EQ(stored.begin()->first, "Alice Smith");
    EXPECT_TRUE(stored.begin()->second.starts_with("$argon2id$")) << stored.begin()->second;
}

TEST_F(AccountRequestsTest, ChangesAPasswordOnlyWithTheRightOldPassword) {
    ASSERT_EQ(create("Bob 42", "first"), created);
    // Differs from the real password in the case of one letter: names ignore case, passwords do
    // not.
    EXPECT_EQ(change("Bob 42", "First", "second"), invalid_credentials);
    // An empty old password is a wrong password, not a malformed request.
    EXPECT_EQ(change("Bob 42", "", "second"), invalid_credentials);
    EXPECT_EQ(change("Bob 42", "first", "second"), changed);
    // The old password is spent; the new one works, under any case of the name.
    EXPECT_EQ(change("Bob 42", "first", "third"), invalid_credentials);
    EXPECT_EQ(change("BOB 42", "second", "third"), changed);
    // The password goes first, second, third and back to first, so an earlier password may be used
    // again.
    EXPECT_EQ(change("bob 42", "third", "first"), changed);
}

TEST_F(AccountRequestsTest, AnUnknownUserGetsTheSameAnswerAsAWrongPassword) {
    ASSERT_EQ(create("Known User", "secret"), created);
    const auto unknown = change("Nobody Here", "secret", "new secret");
    const auto wrong = change("Known User", "not it", "new secret");
    // Comparing the two answers with each other would not be enough, since two missing responses
    // are equal as well; this line pins down what the answer is.
    EXPECT_EQ(unknown, invalid_credentials);
    EXPECT_EQ(unknown, wrong);
}

// One record to send and the reply it must get; the description names the case when it fails.
struct RuleCase {
    const char* description;
    protocol::Bytes record;
    Reply expected;
};

const Reply username_length{false, "Username must be 4-15 characters"};
const Reply username_characters{false, "Username may contain letters, numbers, and spaces only"};
const Reply password_length{false, "Password must be 4+ characters"};
const Reply password_ascii{false, "Password must be ASCII"};

// The records go from the encoders directly to the server, so each refusal shows that the server
// applies the rule itself, whatever a client may have checked before.
TEST_F(AccountRequestsTest, ChecksTheCredentialRulesAgain) {
    ASSERT_EQ(create("Rule Keeper", "good pass"), created);
    // One character in two bytes. Four of them are long enough whether characters or bytes are
    // counted, so the ASCII rule alone can refuse that password.
    const std::string e_acute = "\xC3\xA9";
    // Most cases break one rule, so the message shows which check answered. The long name has 16
    // characters, one too many. The name of four characters in five bytes passes the length check
    // by either count and fails on its characters. "ab!" with the password "x" breaks the name's
    // length, its characters and the password's length at once, and must be answered with the
    // first.
    const RuleCase cases[] = {
        {"create: short name", protocol::encode_create_account_request("abc", "good pass"),
         username_length},
        {"create: long name",
         protocol::encode_create_account_request("abcdefghijklmnop", "good pass"), username_length},
        {"create: underscore", protocol::encode_create_account_request("ab_cd", "good pass"),
         username_characters},
        {"create: four characters, five bytes",
         protocol::encode_create_account_request("abc\xC3\xAB", "good pass"), username_characters},
        {"create: short password", protocol::encode_create_account_request("Fine Name", "abc"),
         password_length},
        {"create: non-ASCII password",
         protocol::encode_create_account_request("Fine Name",
                                                 e_acute + e_acute + e_acute + e_acute),
         password_ascii},
        {"create: the name is checked first", protocol::encode_create_account_request("ab!", "x"),
         username_length},
        {"change: short name",
         protocol::encode_change_password_request("abc", "good pass", "new pass"), username_length},
        {"change: bad name characters",
         protocol::encode_change_password_request("Rule.Keeper", "good pass", "new pass"),
         username_characters},
        {"change: short new password",
         protocol::encode_change_password_request("Rule Keeper", "good pass", "abc"),
         password_length},
        {"change: non-ASCII new password",
         protocol::encode_change_password_request("Rule Keeper", "good pass", "new " + e_acute),
         password_ascii},
        {"change: the old password is not held to the rules",
         protocol::encode_change_password_request("Rule Keeper", e_acute, "new pass"),
         invalid_credentials},
    };
    for (const auto& c : cases) EXPECT_EQ(send(c.record), c.expected) << c.description;

    // Nothing refused was stored or changed.
    const auto stored = accounts();
    // Just "Rule Keeper" is left: none of the refused creations under "Fine Name" left a row.
    ASSERT_EQ(stored.size(), 1u);
    // The original password still opens the account, so no refused change took effect. A new
    // password equal to the old one is accepted.
    EXPECT_EQ(change("Rule Keeper", "good pass", "good pass"), changed);
}

// Covers a password of four spaces, which are neither trimmed nor refused, a name of exactly 15
// characters with a password of 1024, and a name of four letters with control characters in its
// password, which are ASCII too. The literal is split before "b" because b is a hex digit and
// would otherwise be read as part of the \x7F escape.
TEST_F(AccountRequestsTest, AcceptsTheEdgesOfTheRules) {
    EXPECT_EQ(create("a b c d", "    "), created);
    EXPECT_EQ(create("Abc 123 xyz 789", std::string(1024, 'p')), created);
    EXPECT_EQ(create("ctrl",
                     "a\x01\x7F"
                     "b"),
              created);
    EXPECT_EQ(change("ctrl",
                     "a\x01\x7F"
                     "b",
                     "!@#$"),
              changed);
    EXPECT_EQ(accounts().size(), 3u);
}

// A create record holds two texts and a change record three, each text being an eight-byte count
// followed by its bytes. Records with one or four whole texts, left-over bytes, broken UTF-8 or an
// impossible count are neither.
TEST_F(AccountRequestsTest, RefusesEveryOtherShapeAndKeepsServing) {
    protocol::Bytes one_text = protocol::encode_create_account_request("abcd", "efgh");
    // Keeps the first text whole, 8 bytes of count and the 4 of "abcd", and drops the second.
    one_text.resize(8 + 4);
    protocol::Bytes four_texts = protocol::encode_change_password_request("abcd", "efgh", "ijkl");
    const protocol::Bytes extra = protocol::encode_create_account_request("mnop", "");
    // The first 12 bytes of this record are the complete text "mnop", so the result is four
    // well-formed texts and is wrong in their number alone.
    four_texts.insert(four_texts.end(), extra.begin(), extra.begin() + 12);
    protocol::Bytes trailing_byte = protocol::encode_create_account_request("abcd", "efgh");
    trailing_byte.push_back(0);
    // \xC3 opens a two-byte character that never ends. That makes the record invalid as a whole,
    // whereas a complete non-ASCII letter gets the message about username characters.
    protocol::Bytes bad_utf8 = protocol::encode_create_account_request("abc\xC3", "efgh");
    protocol::Bytes huge_count = protocol::encode_create_account_request("abcd", "efgh");
    // The count is stored low byte first, so setting its last byte turns 4 into 4 + 2^56. The
    // server has to answer that, not try to read so much.
    huge_count[7] = 0x01;  // the name's count gains a high byte

    const std::pair<const char*, protocol::Bytes> cases[] = {
        {"empty record", {}},
        {"one text", one_text},
        {"four texts", four_texts},
        {"a byte after the texts", trailing_byte},
        {"a text that is not UTF-8", bad_utf8},
        {"a count beyond the record", huge_count},
    };
    for (const auto& [description, record] : cases)
        EXPECT_EQ(send(record), invalid_request) << description;

    EXPECT_TRUE(accounts().empty());
    // The same server process still works after all the refusals.
    EXPECT_EQ(create("Still Here", "pass"), created);
}

const Reply username_spaces{
    false, "Username may not begin or end with a space or hold two spaces in a row"};
const Reply password_too_long{false, "Password must be at most 1024 characters"};

// The plain name is created first, so the spaced variants must be refused for their spaces and not
// as taken. Four spaces pass the shared length and character rules and are stopped by this rule
// alone. " ab!" has four characters and fails on the "!", while " ab" has three and fails on its
// length.
TEST_F(AccountRequestsTest, RefusesNewNamesThatLookLikeOthersThroughTheirSpaces) {
    const std::pair<const char*, Reply> cases[] = {
        {"Look Alike", created},
        {" Look Alike", username_spaces},
        {"Look Alike ", username_spaces},
        {"Look  Alike", username_spaces},
        {"    ", username_spaces},
        {" abc", username_spaces},
        // The shared rules still come first.
        {" ab!", username_characters},
        {" ab", username_length},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(create(name, "password"), expected) << '"' << name << '"';
    EXPECT_EQ(accounts().size(), 1u);
}

TEST_F(AccountRequestsTest, RefusesPasswordsLongerThanTheServersLimit) {
    const std::string longest(1024, 'p');
    const std::string too_long(1025, 'p');
    // One character over the limit. The refusal leaves the name free, as the next line creates it.
    EXPECT_EQ(create("Long One", too_long), password_too_long);
    EXPECT_EQ(create("Long One", longest), created);
    EXPECT_EQ(change("Long One", longest, too_long), password_too_long);
    EXPECT_EQ(change("Long One", longest, longest + ""), changed);
    // The longest change fits the request bound: name, old and new at their limits.
    EXPECT_EQ(create("Fifteen Chars 1", longest), created);
    // 15 characters of name and twice 1024 of password make 2063 bytes of text, the most that a
    // change within the limits can carry.
    EXPECT_EQ(change("Fifteen Chars 1", longest, std::string(1024, 'q')), changed);
}

// Accounts made before the server's own limits (spaced names, passwords up to
// what the old request bound let through) can still change their password.
TEST_F(AccountRequestsTest, AccountsFromBeforeTheLimitsCanStillChangeTheirPassword) {
    // This prepares hashing in the test's own process, which is separate from the server's, and
    // has to come before the first hash.
    ASSERT_TRUE(PasswordHasher::initialise());
    PasswordHasher hasher(HashCost::Min, 1);
    // 4096 less two eight-byte counts and a four-letter name gives 4076 characters, far above
    // today's 1024.
    const std::string old_longest(4096 - 16 - 4, 'o');
    std::string error;
    {
        // Writes to the server's own database through a second store, because the server would
        // refuse to create these accounts. The store goes out of scope before the change requests
        // are sent.
        const auto store = store::open_store(server_.db_path(), error);
        ASSERT_TRUE(store) << error;
        ASSERT_EQ(store->insert(" Old  Name ", *hasher.hash("old pass")),
                  store::AccountStore::Status::Done);
        ASSERT_EQ(store->insert("Old Long", *hasher.hash(old_longest)),
                  store::AccountStore::Status::Done);
    }
    EXPECT_EQ(change(" Old  Name ", "old pass", "new pass"), changed);
    // The old password is exempt from the limit, but the new one is held to it and sits exactly on
    // it.
    EXPECT_EQ(change("Old Long", old_longest, std::string(1024, 'n')), changed);
}

// At the real hashing cost, an unknown name must cost the server as much
// work as a wrong password; otherwise the answer's delay tells which names
// exist. CPU time, not wall time, so a busy machine does not matter.
TEST(UnknownNames, CostAsMuchAsAWrongPassword) {
    // Starts its own server instead of using the fixture, because it needs the real hashing cost,
    // and so has to stop it itself at the end.
    RunningServer server({"--hash-cost", "interactive"});
    ASSERT_TRUE(server.started()) << server.start_log();
    ASSERT_TRUE(create_account(server.port(), server.client(), "Known Name", "right pass"));
    // Gives the server's CPU seconds for three refused changes. Any other answer gives no result,
    // since a request turned away without hashing would look cheap and spoil the comparison.
    auto cpu_for = [&](std::string_view name) -> std::optional<double> {
        const auto before = cpu_seconds(server.process().pid());
        for (int i = 0; i < 3; ++i) {
            const auto reply =
                change_password(server.port(), server.client(), name, "wrong pass", "new pass");
            if (!reply || reply->message != "Invalid username or password") return std::nullopt;
        }
        const auto after = cpu_seconds(server.process().pid());
        if (!before || !after) return std::nullopt;
        return *after - *before;
    };
    const auto wrong_password = cpu_for("Known Name");
    const auto unknown_name = cpu_for("Unknown Name");
    ASSERT_TRUE(wrong_password && unknown_name);
    // Guards the ratio below: with almost no CPU time measured, it would compare noise.
    ASSERT_GT(*wrong_password, 0.05) << "the interactive cost should take visible CPU time";
    // If the wrong passwords took 0.30 s, the unknown name must take between 0.15 s and 0.60 s.
    // The wide band allows for uneven timing but not for skipping the hash.
    EXPECT_GT(*unknown_name, *wrong_password * 0.5);
    EXPECT_LT(*unknown_name, *wrong_password * 2.0);
    EXPECT_EQ(server.process().stop(), 0);
}

// Binary mode and stream buffer iterators keep each byte, including zeros and white space, so a
// search sees the file as it is on disk.
std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(AccountRequestsTest, NoPasswordIsStoredOrLoggedInTheClear) {
    const std::string name = "Clear Check";
    const std::string first = "first-Kq7Zp2Wm";
    const std::string second = "second-Vx3Lr8Tn";
    ASSERT_EQ(create(name, first), created);
    ASSERT_EQ(change(name, first, second), changed);
    ASSERT_EQ(change(name, "wrong-Hj4Ns6Bd", "third-Yc5Gf9Qe"), invalid_credentials);
    // In WAL mode new rows go to a separate file first, so searching the main database file alone
    // would miss them.
    EXPECT_EQ(journal_mode(server_.db_path()), "wal");

    // Read the files while the server runs (the WAL still holds the rows)
    // and again after it stopped and checkpointed them into the database.
    auto scan = [&](const char* when) {
        std::size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(server_.folder())) {
            // rfind() with position 0 tests for a prefix, which takes in the database and the
            // files SQLite keeps beside it, such as "accounts.db-wal".
            if (entry.path().filename().string().rfind("accounts.db", 0) != 0) continue;
            ++files;
            const std::string bytes = file_bytes(entry.path());
            // Includes the two passwords of the refused change, which must leave no trace either.
            for (const auto& secret :
                 {first, second, std::string("wrong-Hj4Ns6Bd"), std::string("third-Yc5Gf9Qe")})
                EXPECT_EQ(bytes.find(secret), std::string::npos)
                    << secret << " is in " << entry.path() << " " << when;
        }
        // Without a matching file the loop above would pass having checked nothing.
        EXPECT_GE(files, 1u) << when;
    };
    scan("while running");
    ASSERT_EQ(server_.process().stop(), 0);
    scan("after the stop");
    const auto stored = accounts();
    ASSERT_EQ(stored.count(name), 1u);
    EXPECT_TRUE(stored.at(name).starts_with("$argon2id$"));

    // The log names kinds and outcomes, never a password or a user name.
    const std::string log = server_.process().log();
    // One creation and two changes were sent. Finding all three also shows that the log was really
    // written, which gives the absence of secrets below its meaning.
    EXPECT_EQ(count_occurrences(log, "request kind="), 3u) << log;
    for (const auto& secret : {first, second, name})
        EXPECT_EQ(log.find(secret), std::string::npos) << log;
}

}  // namespace

}  // namespace server::service
