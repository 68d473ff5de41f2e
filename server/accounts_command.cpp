/*
 * Carries out one operator action on an existing accounts database and returns its exit status.
 * The entry point makes sure the database is there, opens it, initialises libsodium, builds the
 * hasher, throttle and account care on top of the store, then hands over to one function per
 * action. Account data goes to standard output and messages to standard error, so a listing can be
 * piped without them. Actions that need the account's stored details look it up first and stop
 * there if it is missing.
 */
#include "server/accounts_command.hpp"

#include <sodium.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "server/service/account_care.hpp"
#include "server/store/open_store.hpp"
#include "server/terminal_input.hpp"

namespace server {

namespace {

using service::AccountCare;
using service::PasswordHasher;
using service::Throttle;
using service::throttle_name_key;
using Status = store::AccountStore::Status;

void say(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

std::string quote_name(std::string_view name) {
    return "'" + std::string(name) + "'";
}

// UTC, to the second: 2024-05-01T12:00:00Z.
std::string time_text(std::optional<std::int64_t> ms) {
    // No time, or one that cannot be converted, reads "unknown". The division drops the
    // milliseconds: 1714564800999 gives 2024-05-01T12:00:00Z.
    if (!ms) return "unknown";
    const std::time_t seconds = static_cast<std::time_t>(*ms / 1000);
    std::tm utc{};
    char text[32];
    if (!gmtime_r(&seconds, &utc) || !std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc))
        return "unknown";
    return text;
}

int store_failed() {
    say("the database failed");
    return ACCOUNTS_STORE_FAILED;
}

int no_account(std::string_view name) {
    say("no account named " + quote_name(name));
    return ACCOUNTS_NOT_FOUND;
}

// Done, Missing and Failed as exit statuses; `done` is said on success.
int outcome(Status status, std::string_view name, const std::string& done) {
    // Any status other than Done and Missing is reported as a database failure.
    switch (status) {
        case Status::Done:
            say(done);
            return ACCOUNTS_DONE;
        case Status::Missing:
            return no_account(name);
        default:
            return store_failed();
    }
}

// No match counts as not found, so the heading line is printed only when at least one row follows.
int list(AccountCare& care, const std::string& prefix) {
    const auto listing = care.list(prefix);
    if (listing.status != Status::Done) return store_failed();
    if (listing.records.empty()) {
        say(prefix.empty() ? "no accounts" : "no account name begins with " + quote_name(prefix));
        return ACCOUNTS_NOT_FOUND;
    }
    std::printf("name\tcreated\tpassword changed\n");
    for (const auto& record : listing.records)
        std::printf("%s\t%s\t%s\n", record.username.c_str(), time_text(record.created_ms).c_str(),
                    time_text(record.password_changed_ms).c_str());
    return ACCOUNTS_DONE;
}

// The lock line always gives the failure count, locked or not. The window is printed in seconds,
// so fifteen minutes reads as 900 s.
int show(AccountCare& care, const AccountsOptions& options) {
    const auto account = care.show(options.name);
    if (account.status == Status::Missing) return no_account(options.name);
    if (account.status != Status::Done) return store_failed();
    const auto window = std::chrono::seconds(options.throttle.failure_window).count();
    std::string lock = account.lock.locked_until_ms
                           ? "locked until " + time_text(account.lock.locked_until_ms)
                           : "not locked";
    lock += " (" + std::to_string(account.lock.failures) + " failed attempts in the last " +
            std::to_string(window) + " s)";
    std::printf("name: %s\ncreated: %s\npassword changed: %s\nlock: %s\n",
                account.record.username.c_str(), time_text(account.record.created_ms).c_str(),
                time_text(account.record.password_changed_ms).c_str(), lock.c_str());
    return ACCOUNTS_DONE;
}

int set_password(AccountCare& care, const std::string& name) {
    // Asking for a password of an account that is not there would waste the
    // operator's typing.
    const auto before = care.show(name);
    if (before.status == Status::Missing) return no_account(name);
    if (before.status != Status::Done) return store_failed();
    auto entered = read_new_password();
    if (!entered.password) {
        say(entered.problem + "; the password was not changed");
        return ACCOUNTS_USAGE;
    }
    const auto change = care.set_password(name, *entered.password);
    // Wiped before the result is looked at, so the refused and the accepted path both leave this
    // buffer zeroed. Unlike a plain memset, sodium_memzero is not optimised away.
    sodium_memzero(entered.password->data(), entered.password->size());
    // A refusal has its own text and the usage status, so it is handled before the store's status
    // is turned into a message.
    if (change.refusal) {
        say(std::string(*change.refusal) + "; the password was not changed");
        return ACCOUNTS_USAGE;
    }
    // Success names the account as it is stored, while a missing account is named as the operator
    // typed it. The account can still go missing here if it was deleted after the first lookup.
    return outcome(change.status, name,
                   "the password of " + quote_name(before.record.username) + " is set");
}

// The lookup comes first so that the question shows the stored spelling and is not asked about an
// account that does not exist.
int remove(AccountCare& care, const AccountsOptions& options) {
    const auto account = care.show(options.name);
    if (account.status == Status::Missing) return no_account(options.name);
    if (account.status != Status::Done) return store_failed();
    const std::string& name = account.record.username;
    if (!options.yes) {
        const auto answer =
            read_answer("To delete the account " + quote_name(name) + ", type its name again: ");
        // Both names go through the same key function, so spellings that share a key are accepted.
        // No answer at all counts as a refusal.
        if (!answer || throttle_name_key(*answer) != throttle_name_key(name)) {
            say("the name was not typed again; nothing was deleted");
            return ACCOUNTS_USAGE;
        }
    }
    // The success text is built whatever the removal returns, but outcome says it only for Done.
    return outcome(care.remove(name), options.name,
                   "the account " + quote_name(name) + " is deleted");
}

// There is no lookup beforehand: a missing account shows in the returned status, and both messages
// use the name as typed.
int unlock(AccountCare& care, const std::string& name) {
    return outcome(care.unlock(name), name, "the account " + quote_name(name) + " is unlocked");
}

}  // namespace

int run_accounts_command(const AccountsOptions& options) {
    // The command looks after an existing database; it never makes an empty one.
    std::error_code ignored;
    // A PostgreSQL location is not a file path, so only other locations are looked for on disk.
    // With the error code the check does not throw, and a path that cannot be examined is reported
    // as no database.
    if (!store::is_postgresql_location(options.db_path) &&
        !std::filesystem::exists(options.db_path, ignored)) {
        say("no database at " + quote_name(options.db_path));
        return ACCOUNTS_STORE_FAILED;
    }
    std::string error;
    const auto accounts = store::open_store(options.db_path, error);
    if (!accounts) {
        say("cannot open the database: " + error);
        return ACCOUNTS_STORE_FAILED;
    }
    // libsodium has to be initialised before its other functions are used, so this comes ahead of
    // the hasher.
    if (!PasswordHasher::initialise()) {
        say("cannot use libsodium");
        return ACCOUNTS_STORE_FAILED;
    }
    PasswordHasher hasher(options.hash_cost, 1);
    // The throttle and the account care work on the same open store. Being declared after it, they
    // are destroyed before it closes.
    Throttle throttle(*accounts, options.throttle);
    AccountCare care(*accounts, hasher, throttle);
    switch (options.action) {
        case AccountsOptions::Action::List:
            return list(care, options.name);
        case AccountsOptions::Action::Show:
            return show(care, options);
        case AccountsOptions::Action::SetPassword:
            return set_password(care, options.name);
        case AccountsOptions::Action::Delete:
            return remove(care, options);
        case AccountsOptions::Action::Unlock:
            return unlock(care, options.name);
    }
    // Reached only when the action matches none of the cases above.
    return ACCOUNTS_USAGE;
}

}  // namespace server
