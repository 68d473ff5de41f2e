/*
 * Turns the server's arguments into ServerOptions with CLI11. Parser declares the options: some
 * write straight into the ServerOptions it is given, the others into its own members, which
 * parse_command_line converts once the whole parse has succeeded. The option checks run during the
 * parse, and the later conversions depend on them. The help text is produced by the same Parser,
 * so an option declared there shows up in both places.
 */
#include "server/server_options.hpp"

#include <openssl/crypto.h>
#include <sodium.h>
#include <sqlite3.h>

#include <CLI/CLI.hpp>
#include <vector>

#include "server/cli_checks.hpp"

namespace server {

using service::HashCost;
using service::parse_hash_cost;
using service::ThrottleLimits;

namespace {

// The usage line goes first, in the description; CLI11's own would say less.
class UsageFormatter : public CLI::Formatter {
  public:
    std::string make_usage(const CLI::App*, std::string) const override { return {}; }
};

// The options, bound to `options`; `listen` and `hash_cost` are text that
// the caller turns into their values.
struct Parser {
    CLI::App app{
        "Usage: zelquin-account-server --cert PATH --key PATH [options]\n"
        "       zelquin-account-server accounts COMMAND [NAME] [options]\n"
        "         (an operator's care of single accounts: see 'accounts --help')\n\n"
        "The Zelquin account server: creates accounts and changes passwords for the\n"
        "launcher over TLS (one request and one reply per connection).",
        "zelquin-account-server"};
    // The values set here are what an omitted option yields. The help texts quote the defaults as
    // plain words, so a changed number, such as 3'000 for the request timeout, has to be changed
    // there too.
    std::string listen;
    // CLI11 does not run an option's check on an untouched default, so this must be a name that
    // parse_hash_cost accepts.
    std::string hash_cost = "interactive";
    unsigned long request_timeout_ms = 3'000;
    unsigned long reply_timeout_ms = 10'000;
    unsigned long penalty_ms = 1'000;
    LockOptions lock_options;
    std::vector<std::string> trusted_proxies;
    // Stays empty unless the option is given; parse_command_line takes empty to mean that no
    // metrics address is set.
    std::string metrics_listen;

    // CLI11 keeps references to the fields of `options` and to this object's members, so both must
    // stay alive and in place until the parse is over.
    explicit Parser(ServerOptions& options) : listen(options.listen_text) {
        app.set_version_flag("--version", version_text(), "show the version and exit");
        app.set_help_flag("-h,--help", "show this text and exit");
        app.formatter(std::make_shared<UsageFormatter>());
        // This setting and the label below belong to the formatter installed just above; made
        // before the replacement, they would be lost with the old one.
        app.get_formatter()->column_width(26);
        // Unknown arguments are left over and named by parse_command_line.
        app.allow_extras();
        // As with most tools, an option given again overrides the earlier value.
        app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
        // Blanks the marker that CLI11 would otherwise print beside --cert and --key in the help
        // text.
        app.get_formatter()->label("REQUIRED", "");
        app.footer(
            "Logs one line per request on stderr: kind, outcome and peer address.\n"
            "SIGINT or SIGTERM stops accepting, finishes the requests in progress and exits 0.");

        // Options inherit the defaults in force when they are added, so the ones from here on get
        // TakeLast unless they set a policy themselves.
        app.add_option("--listen", listen,
                       "numeric address to listen on, IPv6 in brackets\n"
                       "(default 127.0.0.1:6678; port 0 picks a free port)")
            ->type_name("ADDR:PORT")
            ->check(socket_address_check());
        app.add_option("--db", options.db_path,
                       "SQLite database of the accounts (default accounts.db),\n"
                       "or postgresql://USER@HOST:PORT/DATABASE to share one\n"
                       "PostgreSQL database between several servers (the\n"
                       "password goes in ~/.pgpass or PGPASSFILE, never here)")
            ->type_name("PATH|URI")
            ->check(CLI::Validator(
                [](std::string& value) -> std::string {
                    // For a CLI11 validator an empty string means accepted, and any other text is
                    // the error message. Only an empty value is refused; whether the path or URI
                    // leads to a usable database is not tested here.
                    return value.empty() ? "wants a path or a postgresql:// URI" : "";
                },
                ""));
        // CLI11 acts on the help and version flags before it looks for missing required options,
        // so `--help` works without a certificate or key.
        app.add_option("--cert", options.cert_path,
                       "the server's certificate, PEM (with chain) or DER")
            ->type_name("PATH")
            ->required();
        app.add_option("--key", options.key_path, "the certificate's private key, PEM or DER")
            ->type_name("PATH")
            ->required();
        app.add_option("--hash-cost", hash_cost,
                       "Argon2id cost: interactive (default), moderate, or\nmin (for tests only)")
            ->type_name("COST")
            ->check(hash_cost_check());
        app.add_option("--request-timeout-ms", request_timeout_ms,
                       "time a client has for the TLS handshake and its whole\n"
                       "request, counted from when a worker takes the\n"
                       "connection, not while it waits in the queue (default\n"
                       "3000); a connection that sends nothing is closed then")
            ->type_name("N")
            ->check(number_from(1, 600'000));
        app.add_option("--timeout-ms", reply_timeout_ms,
                       "time the reply may take to reach the client\n(default 10000)")
            ->type_name("N")
            ->check(number_from(1, 600'000));
        app.add_option("--workers", options.workers, "connections served at once (default 16)")
            ->type_name("N")
            ->check(number_from(1, 256));
        app.add_option("--queue", options.queue,
                       "accepted connections that may wait (default 64);\n"
                       "beyond that, new connections are closed at once")
            ->type_name("N")
            ->check(number_from(1, 4096));
        app.add_option("--max-connections-per-address", options.max_connections_per_address,
                       "connections one client address may hold open at once\n"
                       "(default 8); beyond that, its new connections are\n"
                       "closed after the penalty wait. Behind a front, the\n"
                       "address is the client's (see --trusted-proxy)")
            ->type_name("N")
            ->check(number_from(1, 65536));
        app.add_option("--penalty-ms", penalty_ms,
                       "how long a new connection waits before it is served\n"
                       "when its address was lately told \"Too many attempts\",\n"
                       "or before it is closed when its address holds the most\n"
                       "connections (default 1000; 0: no wait)")
            ->type_name("N")
            ->check(number_from(0, 60'000));
        add_throttle_options(options.throttle);
        add_operations_options();
    }

    void add_operations_options() {
        app.add_option("--trusted-proxy", trusted_proxies,
                       "a TCP front (HAProxy with send-proxy-v2) at ADDRESS,\n"
                       "or in the network ADDRESS/PREFIX; repeatable. Its\n"
                       "connections must start with a PROXY protocol header\n"
                       "(v2, or v1 text) within the request time; the client\n"
                       "it names counts for the limits and the log. Others'\n"
                       "headers are not believed")
            ->type_name("ADDR[/PREFIX]")
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
            ->check(CLI::Validator(
                [](std::string& value) -> std::string {
                    // Uses the same parse that parse_command_line calls again to fill the options,
                    // so a range accepted here cannot fail there.
                    if (front::AddressRange::parse(value)) return {};
                    return "wants a numeric IPv4 or IPv6 address with an optional /PREFIX, not " +
                           in_quotes(value);
                },
                ""));
        app.add_option("--metrics-listen", metrics_listen,
                       "serve Prometheus metrics at http://ADDR:PORT/metrics\n"
                       "(plain HTTP; off by default; e.g. 127.0.0.1:9678)")
            ->type_name("ADDR:PORT")
            ->check(socket_address_check());
    }

    // The limit per address is bound directly to `limits`. The lock settings belong to
    // LockOptions, which adds its own options here and takes effect only when parse_command_line
    // calls its apply.
    void add_throttle_options(ThrottleLimits& limits) {
        app.add_option("--requests-per-address", limits.requests_per_address_per_minute,
                       "requests one client address may make a minute\n"
                       "(default 30; 0: no limit); beyond that it is told\n"
                       "\"Too many attempts\"")
            ->type_name("N")
            ->check(number_from(0, 1'000'000));
        lock_options.add(app, limits);
    }
};

}  // namespace

// The result's action starts out as Error and becomes Run only on the last step, so an early
// return for a bad argument needs to fill in nothing but the error text. Options are converted
// only after every refusal has been ruled out.
CommandLine parse_command_line(std::span<const std::string_view> arguments) {
    CommandLine result;
    Parser parser(result.options);
    // CLI11's parse for a vector takes arguments off the back, so they must be passed last first:
    // `--db a.db` becomes {"a.db", "--db"}. In normal order a value would be read before its
    // option.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        // CLI11 reports help and version by throwing, and both exception types derive from
        // ParseError. Their handlers must stay ahead of the general one, or `--help` would end as
        // an error.
        parser.app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        result.action = CommandLine::Action::Help;
        return result;
    } catch (const CLI::CallForVersion&) {
        result.action = CommandLine::Action::Version;
        return result;
    } catch (const CLI::ParseError& error) {
        result.action = CommandLine::Action::Error;
        result.error = describe(error);
        return result;
    }
    // Reached only when the parse itself succeeded, so a missing --cert is reported before an
    // unknown option. Of several leftovers only the first is named.
    if (const auto left_over = parser.app.remaining(); !left_over.empty()) {
        const std::string& first = left_over.front();
        // Cuts the text at the first `=` so that the message names the option without its value:
        // `--color=red` is reported as `--color`. Without a `=`, find returns npos and the whole
        // argument is kept.
        result.error = (first.starts_with("-") ? "unknown option " : "unexpected argument ") +
                       in_quotes(first.substr(0, first.find('=')));
        return result;
    }
    result.options.listen_text = parser.listen;
    // The dereferences from here on rely on the checks having refused whatever these parsers
    // cannot read, so a check must never be looser than its parser. The default listen_text passes
    // no check and must be valid by itself.
    result.options.listen_address = *net::parse_socket_address(parser.listen);
    result.options.hash_cost = *parse_hash_cost(parser.hash_cost);
    result.options.request_timeout = std::chrono::milliseconds(parser.request_timeout_ms);
    result.options.reply_timeout = std::chrono::milliseconds(parser.reply_timeout_ms);
    result.options.penalty_wait = std::chrono::milliseconds(parser.penalty_ms);
    parser.lock_options.apply(result.options.throttle);
    for (const std::string& range : parser.trusted_proxies)
        result.options.trusted_proxies.push_back(*front::AddressRange::parse(range));
    if (!parser.metrics_listen.empty())
        result.options.metrics_listen = net::parse_socket_address(parser.metrics_listen);
    result.action = CommandLine::Action::Run;
    return result;
}

// Nothing is parsed here: the local options only give Parser something to bind to and supply the
// defaults.
std::string usage_text() {
    ServerOptions defaults;
    std::string text = Parser(defaults).app.help();
    // main prints this with fputs, which adds no newline of its own.
    if (!text.ends_with('\n')) text += '\n';
    return text;
}

// Asks the libraries themselves at run time instead of using their header macros, so a shared
// library replaced after the build shows up with its own version.
std::string version_text() {
    return std::string("zelquin-account-server ") + ZELQUIN_SERVER_VERSION + " (" +
           OpenSSL_version(OPENSSL_VERSION) + ", SQLite " + sqlite3_libversion() + ", libsodium " +
           sodium_version_string() + ")";
}

std::vector<std::pair<std::string, std::string>> build_facts() {
    // OPENSSL_VERSION_STRING yields the bare version number, which suits a value; OPENSSL_VERSION,
    // used in version_text, yields a phrase that also holds the library's name and date.
    return {{"version", ZELQUIN_SERVER_VERSION},
            {"openssl", OpenSSL_version(OPENSSL_VERSION_STRING)},
            {"sqlite", sqlite3_libversion()},
            {"libsodium", sodium_version_string()}};
}

}  // namespace server
