// `zelquin-account-server accounts …` as an operator runs it, against both
// stores while a server runs on the same database: what each command says
// and exits with, and that the running server answers what it changed at once.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "credentials/credential_rules.hpp"
#include "server/service/account_service.hpp"
#include "support/account_db.hpp"
#include "support/accounts_cli.hpp"
#include "support/postgres_cluster.hpp"
#include "support/running_server.hpp"
#include "support/server_group.hpp"
#include "support/temp_dir.hpp"

namespace server {

namespace {

using namespace std::chrono_literals;
using service::ACCOUNT_CREATED_MESSAGE;
using service::INVALID_CREDENTIALS_MESSAGE;
using service::PASSWORD_CHANGED_MESSAGE;
using service::PASSWORD_TOO_LONG_MESSAGE;
using service::TOO_MANY_ATTEMPTS_MESSAGE;

enum class Backend { Sqlite, Postgres };

std::string backend_name(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Sqlite ? "SQLite" : "PostgreSQL";
}

// Three failures lock a name for ten minutes: long enough to be seen.
const std::vector<std::string> kLockLimits{"--lock-after-failures", "3", "--first-lock-s", "600"};

std::int64_t now_s() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The value of `field: value` in the output of `show`; empty when missing.
std::string field(const std::string& shown, const std::string& name) {
    const std::string head = "\n" + name + ": ";
    const auto at = ("\n" + shown).find(head);
    if (at == std::string::npos) return {};
    const auto start = at + head.size() - 1;
    return shown.substr(start, shown.find('\n', start) - start);
}

// Seconds since the epoch of a UTC time written 2024-05-01T12:00:00Z.
std::optional<std::int64_t> utc_seconds(const std::string& text) {
    std::tm utc{};
    const char* end = strptime(text.c_str(), "%Y-%m-%dT%H:%M:%SZ", &utc);
    if (!end || *end != '\0') return std::nullopt;
    return static_cast<std::int64_t>(timegm(&utc));
}

class AccountsCommandTest : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        if (GetParam() == Backend::Sqlite) {
            single_ = std::make_unique<RunningServer>(kLockLimits);
            ASSERT_TRUE(single_->started()) << single_->start_log();
            server_ = single_.get();
            location_ = single_->db_path();
        } else {
            group_ = std::make_unique<ServerGroup>(1, kLockLimits);
            ASSERT_TRUE(group_->started()) << group_->start_log();
            server_ = &group_->server(0);
            location_ = group_->database_uri();
        }
    }

    CommandRun accounts(std::vector<std::string> arguments, std::string_view input = {}) {
        arguments.insert(arguments.end(), {"--db", location_, "--hash-cost", "min"});
        arguments.insert(arguments.end(), kLockLimits.begin(), kLockLimits.end());
        auto run = run_accounts(arguments, input);
        EXPECT_TRUE(run) << "the command did not end";
        return run.value_or(CommandRun{});
    }

    void create(const std::string& name, const std::string& password) {
        const auto reply = create_account(server_->port(), server_->client(), name, password);
        ASSERT_TRUE(reply);
        ASSERT_EQ(reply->message, ACCOUNT_CREATED_MESSAGE);
    }

    // The server's answer to a password change, as the player sees it.
    std::string change(const std::string& name, const std::string& old_password,
                       const std::string& new_password) {
        const auto reply =
            change_password(server_->port(), server_->client(), name, old_password, new_password);
        return reply ? reply->message : "(no reply)";
    }

    std::map<std::string, std::string> stored() const {
        return read_accounts_at(location_).value_or(std::map<std::string, std::string>{});
    }

    std::unique_ptr<RunningServer> single_;
    std::unique_ptr<ServerGroup> group_;
    RunningServer* server_ = nullptr;
    std::string location_;
};

struct CommandCase {
    std::vector<std::string> arguments;
    std::string input;
    int exit_status;
    std::vector<std::string> listed;      // each must be a line's beginning on stdout
    std::vector<std::string> not_listed;  // none may be
};

TEST_P(AccountsCommandTest, EachCommandSaysWhatItFoundAndExitsAccordingly) {
    create("Frank Miller", "frank pass");
    create("FRED", "fred pass");
    create("Alfred", "alfred pass");
    const std::vector<CommandCase> cases{
        {{"list"}, "", 0, {"Frank Miller\t", "FRED\t", "Alfred\t"}, {}},
        {{"list", "fr"}, "", 0, {"Frank Miller\t", "FRED\t"}, {"Alfred\t"}},
        {{"list", "FRANK m"}, "", 0, {"Frank Miller\t"}, {"FRED\t", "Alfred\t"}},
        // A prefix is compared, never a pattern.
        {{"list", "%"}, "", 1, {}, {"Frank Miller\t", "FRED\t", "Alfred\t"}},
        {{"list", "fr%"}, "", 1, {}, {"Frank Miller\t", "FRED\t"}},
        {{"list", "Alfred and more"}, "", 1, {}, {"Alfred\t"}},
        {{"show", "frank MILLER"}, "", 0, {"name: Frank Miller", "lock: not locked"}, {}},
        {{"show", "Frank"}, "", 1, {}, {"name: "}},
        {{"show", "Nobody Here"}, "", 1, {}, {"name: "}},
        {{"unlock", "Nobody Here"}, "", 1, {}, {}},
        {{"delete", "Nobody Here", "--yes"}, "", 1, {}, {}},
        {{"set-password", "Nobody Here"}, "some password\n", 1, {}, {}},
        {{}, "", 2, {}, {}},
        {{"frobnicate"}, "", 2, {}, {}},
        {{"show"}, "", 2, {}, {}},
        {{"show", "FRED", "--hash-cost", "huge"}, "", 2, {}, {"name: "}},
    };
    const auto before = stored();
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& a : c.arguments) shown += a + " ";
        SCOPED_TRACE("accounts " + shown);
        const CommandRun run = accounts(c.arguments, c.input);
        EXPECT_EQ(run.exit_status, c.exit_status) << run.err;
        const std::string out = "\n" + run.out;
        for (const auto& line : c.listed)
            EXPECT_NE(out.find("\n" + line), std::string::npos) << run.out;
        for (const auto& line : c.not_listed)
            EXPECT_EQ(out.find("\n" + line), std::string::npos) << run.out;
        // A hash is never shown, whatever the command.
        EXPECT_EQ(run.out.find("$argon2"), std::string::npos) << run.out;
        EXPECT_EQ(run.err.find("$argon2"), std::string::npos) << run.err;
        if (c.exit_status != 0) {
            EXPECT_FALSE(run.err.empty()) << "no message on stderr";
        }
    }
    EXPECT_EQ(stored(), before) << "a command that found nothing changed something";
}

TEST_P(AccountsCommandTest, NewPasswordIsWhatTheRunningServerAcceptsAtOnce) {
    const std::int64_t start = now_s();
    create("Frank Miller", "forgotten");
    const auto set = accounts({"set-password", "FRANK miller"}, "fresh secret\n");
    ASSERT_EQ(set.exit_status, 0) << set.err;

    EXPECT_EQ(change("Frank Miller", "forgotten", "another one"), INVALID_CREDENTIALS_MESSAGE);
    EXPECT_EQ(change("Frank Miller", "fresh secret", "third secret"), PASSWORD_CHANGED_MESSAGE);

    const auto shown = accounts({"show", "Frank Miller"});
    ASSERT_EQ(shown.exit_status, 0) << shown.err;
    const auto created = utc_seconds(field(shown.out, "created"));
    const auto changed = utc_seconds(field(shown.out, "password changed"));
    ASSERT_TRUE(created && changed) << shown.out;
    EXPECT_GE(*created, start);
    EXPECT_LE(*created, *changed);
    EXPECT_LE(*changed, now_s());
}

TEST_P(AccountsCommandTest, NewPasswordIsHeldToThePlayersRules) {
    create("Frank Miller", "kept pass");
    const auto before = stored();
    const struct {
        std::string input;
        std::string said;
    } cases[] = {
        {"abc\n", std::string(credentials::PASSWORD_LENGTH_MESSAGE)},
        {"caf\xC3\xA9 au lait\n", std::string(credentials::PASSWORD_ASCII_MESSAGE)},
        {std::string(1025, 'a') + "\n", std::string(PASSWORD_TOO_LONG_MESSAGE)},
        {"", "no password"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        const auto run = accounts({"set-password", "Frank Miller"}, c.input);
        EXPECT_EQ(run.exit_status, 2);
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    }
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(change("Frank Miller", "kept pass", "next pass"), PASSWORD_CHANGED_MESSAGE);
}

TEST_P(AccountsCommandTest, UnlockedAccountIsServedAgain) {
    create("Frank Miller", "right pass");
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(change("Frank Miller", "wrong pass", "new pass"), INVALID_CREDENTIALS_MESSAGE);
    ASSERT_EQ(change("Frank Miller", "right pass", "new pass"), TOO_MANY_ATTEMPTS_MESSAGE);

    const auto locked = accounts({"show", "frank miller"});
    EXPECT_EQ(locked.exit_status, 0) << locked.err;
    const std::string lock = field(locked.out, "lock");
    EXPECT_TRUE(lock.starts_with("locked until ")) << locked.out;
    EXPECT_NE(lock.find("(3 failed attempts"), std::string::npos) << locked.out;
    const auto until = utc_seconds(lock.substr(13, lock.find(' ', 13) - 13));
    ASSERT_TRUE(until) << lock;
    EXPECT_GT(*until, now_s() + 500);  // the ten-minute lock, counted from the last failure

    const auto unlocked = accounts({"unlock", "FRANK MILLER"});
    EXPECT_EQ(unlocked.exit_status, 0) << unlocked.err;
    EXPECT_TRUE(field(accounts({"show", "Frank Miller"}).out, "lock").starts_with("not locked (0"));
    EXPECT_EQ(change("Frank Miller", "right pass", "new pass"), PASSWORD_CHANGED_MESSAGE);
}

TEST_P(AccountsCommandTest, SetPasswordLiftsTheLockToo) {
    create("Frank Miller", "right pass");
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(change("Frank Miller", "wrong pass", "new pass"), INVALID_CREDENTIALS_MESSAGE);
    ASSERT_EQ(accounts({"set-password", "Frank Miller"}, "reset pass\n").exit_status, 0);
    EXPECT_EQ(change("Frank Miller", "reset pass", "own pass"), PASSWORD_CHANGED_MESSAGE);
}

TEST_P(AccountsCommandTest, DeleteAsksForTheNameAgainAndTakesTheFailuresWithIt) {
    create("Frank Miller", "right pass");
    create("Alfred", "alfred pass");
    ASSERT_EQ(change("Frank Miller", "wrong pass", "new pass"), INVALID_CREDENTIALS_MESSAGE);
    ASSERT_EQ(count_attempt_rows(location_), 1);

    for (const std::string wrong : {"Frank\n", "Alfred\n", ""}) {
        const auto kept = accounts({"delete", "Frank Miller"}, wrong);
        EXPECT_EQ(kept.exit_status, 2) << wrong;
        EXPECT_NE(kept.err.find("nothing was deleted"), std::string::npos) << kept.err;
    }
    EXPECT_EQ(stored().count("Frank Miller"), 1u);

    const auto deleted = accounts({"delete", "frank miller"}, "FRANK MILLER\n");
    EXPECT_EQ(deleted.exit_status, 0) << deleted.err;
    EXPECT_EQ(stored().count("Frank Miller"), 0u);
    EXPECT_EQ(count_attempt_rows(location_), 0);
    EXPECT_EQ(accounts({"delete", "Alfred", "--yes"}).exit_status, 0);
    EXPECT_TRUE(stored().empty());

    // The name is free again, for the running server too.
    create("frank miller", "another pass");
}

TEST_P(AccountsCommandTest, AccountsFromBeforeTheTimesWereKeptShowUnknown) {
    // A database as the previous release left it.
    std::string old_location;
    if (GetParam() == Backend::Sqlite) {
        old_location = (server_->folder() / "old.db").string();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(old_location.c_str(), &db), SQLITE_OK);
        const int made = sqlite3_exec(db,
                                      "PRAGMA journal_mode = WAL;"
                                      "CREATE TABLE accounts (id INTEGER PRIMARY KEY, username"
                                      " TEXT NOT NULL UNIQUE COLLATE NOCASE, password_hash TEXT"
                                      " NOT NULL);"
                                      "INSERT INTO accounts (username, password_hash)"
                                      " VALUES ('Old Timer', 'x');",
                                      nullptr, nullptr, nullptr);
        sqlite3_close(db);
        ASSERT_EQ(made, SQLITE_OK);
    } else {
        const auto uri = test_postgres_cluster()->create_database();
        ASSERT_TRUE(uri);
        old_location = *uri;
        for (const char* sql : {
                 "CREATE TABLE zelquin_schema_version (only_row boolean PRIMARY KEY DEFAULT true"
                 " CHECK (only_row), version integer NOT NULL)",
                 "INSERT INTO zelquin_schema_version (version) VALUES (2)",
                 "CREATE TABLE accounts (id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
                 " username text NOT NULL, password_hash text NOT NULL)",
                 "CREATE UNIQUE INDEX accounts_username_nocase ON accounts"
                 " (lower(username COLLATE \"C\"))",
                 "CREATE TABLE throttle_attempts (id bigint GENERATED ALWAYS AS IDENTITY PRIMARY"
                 " KEY, kind smallint NOT NULL, key text NOT NULL, at_ms bigint NOT NULL)",
                 "INSERT INTO accounts (username, password_hash) VALUES ('Old Timer', 'x')",
             }) {
            std::string error;
            ASSERT_TRUE(pg_query(old_location, sql, {}, &error)) << error;
        }
    }
    location_ = old_location;
    const auto listed = accounts({"list"});
    EXPECT_EQ(listed.exit_status, 0) << listed.err;
    EXPECT_NE(listed.out.find("Old Timer\tunknown\tunknown\n"), std::string::npos) << listed.out;

    ASSERT_EQ(accounts({"set-password", "old timer"}, "new times\n").exit_status, 0);
    const auto shown = accounts({"show", "Old Timer"});
    EXPECT_EQ(field(shown.out, "created"), "unknown") << shown.out;
    const auto changed = utc_seconds(field(shown.out, "password changed"));
    ASSERT_TRUE(changed) << shown.out;
    EXPECT_LE(*changed, now_s());
    EXPECT_GT(*changed, now_s() - 60);
}

INSTANTIATE_TEST_SUITE_P(BothStores, AccountsCommandTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), backend_name);

// The command looks after a database; it never makes one, and a URI with a
// password in it (visible in ps) is refused without being repeated.
TEST(AccountsCommandDatabase, MissingOrUnusableDatabaseIsAFailureOfItsOwn) {
    testing_support::TempDir dir;
    const auto missing = (dir.path() / "none.db").string();
    const struct {
        std::string db;
        std::string said;
    } cases[] = {
        {missing, "no database at"},
        {"postgresql://zelquin:hunter22@127.0.0.1:1/zelquin", "password"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.db);
        const auto run = run_accounts({"list", "--db", c.db});
        ASSERT_TRUE(run);
        EXPECT_EQ(run->exit_status, 3);
        EXPECT_NE(run->err.find(c.said), std::string::npos) << run->err;
        EXPECT_EQ(run->err.find("hunter22"), std::string::npos) << run->err;
        EXPECT_TRUE(run->out.empty()) << run->out;
    }
    EXPECT_FALSE(std::filesystem::exists(missing));
}

// At a terminal the password is asked for twice and never shown.
TEST(AccountsCommandAtTerminal, PasswordIsTypedTwiceUnseen) {
    RunningServer server;
    ASSERT_TRUE(server.started()) << server.start_log();
    ASSERT_EQ(create_account(server.port(), server.client(), "Frank Miller", "old pass")->message,
              ACCOUNT_CREATED_MESSAGE);
    const std::vector<std::string> arguments{"set-password",   "Frank Miller", "--db",
                                             server.db_path(), "--hash-cost",  "min"};

    const auto differ = run_accounts_on_terminal(arguments, {"first secret", "other secret"});
    ASSERT_TRUE(differ);
    EXPECT_EQ(differ->exit_status, 2) << differ->out;
    EXPECT_NE(differ->out.find("differ"), std::string::npos) << differ->out;

    const auto typed = run_accounts_on_terminal(arguments, {"typed secret", "typed secret"});
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->exit_status, 0) << typed->out;
    EXPECT_NE(typed->out.find("New password: "), std::string::npos) << typed->out;
    EXPECT_EQ(typed->out.find("typed secret"), std::string::npos) << "echoed: " << typed->out;
    EXPECT_EQ(change_password(server.port(), server.client(), "Frank Miller", "typed secret",
                              "later pass")
                  ->message,
              PASSWORD_CHANGED_MESSAGE);
}

}  // namespace

}  // namespace server
