/*
 * Turns the words after `accounts` into an AccountsCommandLine with CLI11. Parser builds the app
 * from the command table and binds its options to the caller's AccountsOptions or to holding
 * members of its own. After a successful parse the action, the hash cost and the lock durations
 * are copied over, and only then does the outcome become Run. The usage text comes from the same
 * Parser.
 */
#include "server/accounts_options.hpp"

#include <array>
#include <vector>

#include "server/cli_checks.hpp"

namespace server {

namespace {

struct Command {
    const char* name;
    AccountsOptions::Action action;
    const char* argument;  // the positional's name; optional for list only
    const char* help;
};

// Parser adds one subcommand per row in this order, because subcommands[i] is later paired with
// kCommands[i] to find the action.
constexpr std::array<Command, 5> kCommands{{
    {"list", AccountsOptions::Action::List, "PREFIX",
     "[PREFIX]: the accounts whose names begin with\n"
     "PREFIX (all without it), with when each was\ncreated and its password last changed"},
    {"show", AccountsOptions::Action::Show, "NAME",
     "NAME: when the account was created, when its\npassword last changed, and its lock"},
    {"set-password", AccountsOptions::Action::SetPassword, "NAME",
     "NAME: a new password, read twice from the\n"
     "terminal (once from standard input when that is\n"
     "not a terminal); lifts the lock"},
    {"delete", AccountsOptions::Action::Delete, "NAME",
     "NAME: deletes the account and its failures, after\n"
     "asking for the name again (not with --yes)"},
    {"unlock", AccountsOptions::Action::Unlock, "NAME",
     "NAME: forgets the account's failures, and so\nlifts its lock"},
}};

class UsageFormatter : public CLI::Formatter {
  public:
    // The app's description already opens with a usage line, so CLI11's generated one is left
    // empty.
    std::string make_usage(const CLI::App*, std::string) const override { return {}; }
};

// CLI11 keeps references to the bound variables, so this object and the AccountsOptions given to
// it must stay in place until parsing ends.
struct Parser {
    CLI::App app{
        "Usage: zelquin-account-server accounts COMMAND [NAME] [options]\n\n"
        "Looks after single accounts in the server's database, also while\n"
        "servers run on it. Names match in any letter case, as the server\n"
        "matches them. Exit status: 0 done, 1 no such account, 2 usage or a\n"
        "refused input, 3 the database failed.",
        "zelquin-account-server accounts"};
    std::string hash_cost = "interactive";
    LockOptions lock_options;
    std::vector<CLI::App*> subcommands;

    explicit Parser(AccountsOptions& options) {
        app.set_help_flag("-h,--help", "show this text and exit");
        app.formatter(std::make_shared<UsageFormatter>());
        app.get_formatter()->column_width(26);
        app.get_formatter()->label("REQUIRED", "");
        app.require_subcommand(1);
        // A repeated option is no error: `--db a --db b` uses b. This comes before the options and
        // subcommands are added, since they take over the defaults in force at that moment.
        app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
        app.add_option("--db", options.db_path,
                       "the server's --db: a SQLite file (default accounts.db)\n"
                       "or a postgresql:// URI")
            ->type_name("PATH|URI");
        app.add_option("--hash-cost", hash_cost,
                       "Argon2id cost of a password set here, as the\n"
                       "server's (default interactive)")
            ->type_name("COST")
            ->check(hash_cost_check());
        app.add_flag("--yes", options.yes, "delete without asking for the name again");
        lock_options.add(app, options.throttle);
        for (const Command& command : kCommands) {
            CLI::App* sub = app.add_subcommand(command.name, command.help);
            // Passes options the subcommand does not know up to the app, so `delete NAME --yes`
            // works like `--yes delete NAME`.
            sub->fallthrough();
            auto* positional = sub->add_option(command.argument, options.name)->type_name("");
            if (command.action != AccountsOptions::Action::List) positional->required();
            subcommands.push_back(sub);
        }
        app.footer(
            "Options go before or after the command. A password is never taken\n"
            "from the command line, and a hash is never shown.");
    }
};

}  // namespace

AccountsCommandLine parse_accounts_command_line(std::span<const std::string_view> arguments) {
    AccountsCommandLine result;
    Parser parser(result.options);
    // CLI11 takes arguments from the back of this vector, so `show NAME` is handed over as NAME,
    // show.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    // CallForHelp is itself a ParseError, so its handler must come first, or a request for help
    // would be reported as an error.
    try {
        parser.app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        result.outcome = AccountsCommandLine::Outcome::Help;
        return result;
    } catch (const CLI::ParseError& error) {
        result.error = describe(error);
        return result;
    }
    if (result.options.db_path.empty()) {
        result.error = "--db wants a path or a postgresql:// URI";
        return result;
    }
    for (std::size_t i = 0; i < kCommands.size(); ++i)
        if (parser.subcommands[i]->parsed()) result.options.action = kCommands[i].action;
    // The dereference relies on hash_cost_check having accepted the text with the same function.
    // The default skips that check, so it must stay a word parse_hash_cost knows.
    result.options.hash_cost = *service::parse_hash_cost(parser.hash_cost);
    parser.lock_options.apply(result.options.throttle);
    result.outcome = AccountsCommandLine::Outcome::Run;
    return result;
}

std::string accounts_usage_text() {
    AccountsOptions defaults;
    std::string text = Parser(defaults).app.help();
    if (!text.ends_with('\n')) text += '\n';
    return text;
}

}  // namespace server
