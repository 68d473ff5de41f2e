/*
 * Checks how text becomes server settings: first listen addresses alone, then whole command lines.
 * Command lines go through one small helper whose result carries an action, the options and an
 * error text. The action has to be checked first, since the options matter only for Run and the
 * error only for a refusal. Valid lines are compared option by option, and refused ones come from
 * a table that gives the words the error must contain.
 */
#include "server/server_options.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "net/socket_address.hpp"

namespace server {

namespace {

struct AddressCase {
    const char* text;
    // The address as it is written back after parsing.
    std::optional<std::string> formatted;  // nothing: refused
};

void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class ListenAddress : public ::testing::TestWithParam<AddressCase> {};

// Parsing must agree with the table on whether the text is an address at all. Only then is the
// result formatted again, which shows that host and port both survived.
TEST_P(ListenAddress, IsParsedOrRefused) {
    const auto address = net::parse_socket_address(GetParam().text);
    ASSERT_EQ(address.has_value(), GetParam().formatted.has_value());
    if (address) {
        EXPECT_EQ(net::format_socket_address(*address), *GetParam().formatted);
    }
}

// The port must be plain decimal digits up to 65535, with 0 allowed and no sign or trailing
// character. IPv6 needs brackets, since in ::1:6678 the last group could belong to the address,
// and IPv4 must not have them. Host names are refused, even localhost.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListenAddress,
    ::testing::Values(
        AddressCase{"127.0.0.1:6678", "127.0.0.1:6678"}, AddressCase{"0.0.0.0:0", "0.0.0.0:0"},
        AddressCase{"[::1]:6678", "[::1]:6678"}, AddressCase{"[::]:65535", "[::]:65535"},
        AddressCase{"127.0.0.1:65536", std::nullopt}, AddressCase{"127.0.0.1:", std::nullopt},
        AddressCase{"127.0.0.1", std::nullopt}, AddressCase{"127.0.0.1:+80", std::nullopt},
        AddressCase{"127.0.0.1:80x", std::nullopt}, AddressCase{":6678", std::nullopt},
        AddressCase{"::1:6678", std::nullopt}, AddressCase{"[127.0.0.1]:6678", std::nullopt},
        AddressCase{"localhost:6678", std::nullopt}, AddressCase{"1.2.3:6678", std::nullopt}));

// Lets a test write its arguments as a braced list. The vector is gone when this returns, but the
// views in it point at string literals, which last for the whole run.
CommandLine parse(std::vector<std::string_view> arguments) {
    return parse_command_line(arguments);
}

// Certificate and key have no default, so this is the shortest line that runs. The expected values
// are fixed here on purpose of the comparison: changing a default in the parser has to be matched
// in this test.
TEST(CommandLine, DefaultsNeedOnlyTheIdentity) {
    const auto result = parse({"--cert", "c.der", "--key", "k.pem"});
    ASSERT_EQ(result.action, CommandLine::Action::Run) << result.error;
    EXPECT_EQ(net::format_socket_address(result.options.listen_address), "127.0.0.1:6678");
    EXPECT_EQ(result.options.hash_cost, service::HashCost::Interactive);
    EXPECT_EQ(result.options.request_timeout, std::chrono::milliseconds(3'000));
    EXPECT_EQ(result.options.reply_timeout, std::chrono::milliseconds(10'000));
    EXPECT_EQ(result.options.penalty_wait, std::chrono::milliseconds(1'000));
    EXPECT_EQ(result.options.cert_path, "c.der");
    EXPECT_EQ(result.options.key_path, "k.pem");
    const service::ThrottleLimits& throttle = result.options.throttle;
    EXPECT_EQ(throttle.requests_per_address_per_minute, 30u);
    EXPECT_EQ(throttle.failures_before_lock, 5u);
    EXPECT_EQ(throttle.failure_window, std::chrono::minutes(15));
    EXPECT_EQ(throttle.first_lock, std::chrono::seconds(15));
    EXPECT_EQ(throttle.longest_lock, std::chrono::minutes(15));
}

// Zero is a valid value for the request limit and the penalty, while the table of refused lines
// rejects it for --first-lock-s. Options ending in -s count seconds and those in -ms milliseconds,
// so --longest-lock-s=3600 equals one hour.
TEST(CommandLine, TakesTheThrottlingLimits) {
    const auto result =
        parse({"--cert", "c", "--key", "k", "--requests-per-address", "0",
               "--lock-after-failures=3", "--failure-window-s", "60", "--first-lock-s", "2",
               "--longest-lock-s=3600", "--penalty-ms", "0"});
    ASSERT_EQ(result.action, CommandLine::Action::Run) << result.error;
    const service::ThrottleLimits& throttle = result.options.throttle;
    EXPECT_EQ(throttle.requests_per_address_per_minute, 0u);
    EXPECT_EQ(throttle.failures_before_lock, 3u);
    EXPECT_EQ(throttle.failure_window, std::chrono::seconds(60));
    EXPECT_EQ(throttle.first_lock, std::chrono::seconds(2));
    EXPECT_EQ(throttle.longest_lock, std::chrono::hours(1));
    EXPECT_EQ(result.options.penalty_wait, std::chrono::milliseconds(0));
    // The usage text must show each option together with its placeholder, so renaming an option
    // means changing the help as well.
    for (const char* option :
         {"--requests-per-address N", "--penalty-ms N", "--lock-after-failures N",
          "--failure-window-s S", "--first-lock-s S", "--longest-lock-s S"})
        EXPECT_NE(usage_text().find(option), std::string::npos) << option;
}

// Mixes "--name value" with "--name=value". --timeout-ms sets the reply timeout and
// --request-timeout-ms the request timeout; the different values 250 and 750 would expose a mix-up
// of the two.
TEST(CommandLine, TakesEveryOptionInBothSpellings) {
    const auto result =
        parse({"--cert=c", "--key", "k", "--listen", "[::1]:0", "--db=x.db", "--hash-cost", "min",
               "--timeout-ms=250", "--request-timeout-ms", "750", "--workers", "3", "--queue=5"});
    ASSERT_EQ(result.action, CommandLine::Action::Run) << result.error;
    EXPECT_EQ(net::format_socket_address(result.options.listen_address), "[::1]:0");
    EXPECT_EQ(result.options.db_path, "x.db");
    EXPECT_EQ(result.options.hash_cost, service::HashCost::Min);
    EXPECT_EQ(result.options.reply_timeout, std::chrono::milliseconds(250));
    EXPECT_EQ(result.options.request_timeout, std::chrono::milliseconds(750));
    EXPECT_EQ(result.options.workers, 3u);
    EXPECT_EQ(result.options.queue, 5u);
}

// Repeated --trusted-proxy options add up, where a repeated --workers replaces the earlier value.
TEST(CommandLine, TakesEveryTrustedProxyAndTheMetricsAddress) {
    const auto plain = parse({"--cert", "c", "--key", "k"});
    ASSERT_EQ(plain.action, CommandLine::Action::Run) << plain.error;
    EXPECT_TRUE(plain.options.trusted_proxies.empty());
    EXPECT_FALSE(plain.options.metrics_listen.has_value());  // off unless asked for

    const auto result =
        parse({"--cert", "c", "--key", "k", "--trusted-proxy", "10.0.0.0/8", "--trusted-proxy=::1",
               "--trusted-proxy", "192.0.2.7", "--metrics-listen", "127.0.0.1:9678"});
    ASSERT_EQ(result.action, CommandLine::Action::Run) << result.error;
    const front::TrustedProxies trusted(result.options.trusted_proxies);
    EXPECT_EQ(result.options.trusted_proxies.size(), 3u);
    for (const char* peer : {"10.1.2.3:1", "[::1]:1", "192.0.2.7:1"})
        EXPECT_TRUE(trusted.trusts(*net::parse_socket_address(peer))) << peer;
    // An address without a prefix stands for that one host, so its neighbour stays outside.
    EXPECT_FALSE(trusted.trusts(*net::parse_socket_address("192.0.2.8:1")));
    ASSERT_TRUE(result.options.metrics_listen.has_value());
    EXPECT_EQ(net::format_socket_address(*result.options.metrics_listen), "127.0.0.1:9678");
    for (const char* option : {"--trusted-proxy ADDR[/PREFIX]", "--metrics-listen ADDR:PORT"})
        EXPECT_NE(usage_text().find(option), std::string::npos) << option;
}

// The two values use different spellings, so the order alone decides, not the form.
TEST(CommandLine, ALaterValueOverridesAnEarlierOne) {
    const auto result = parse({"--cert", "c", "--key", "k", "--workers", "2", "--workers=9"});
    ASSERT_EQ(result.action, CommandLine::Action::Run) << result.error;
    EXPECT_EQ(result.options.workers, 9u);
}

// None of these lines has a --key, which would otherwise be an error, and --bogus even comes
// before --help. The parser therefore may not give up at the first problem before it has looked
// for these options.
TEST(CommandLine, HelpAndVersionWinOverEverythingElse) {
    EXPECT_EQ(parse({"--bogus", "--help"}).action, CommandLine::Action::Help);
    EXPECT_EQ(parse({"--cert", "c", "-h"}).action, CommandLine::Action::Help);
    EXPECT_EQ(parse({"--workers", "0", "--version"}).action, CommandLine::Action::Version);
    for (const char* option : {"--listen ADDR:PORT", "--cert PATH", "--timeout-ms N",
                               "--request-timeout-ms N", "--version"})
        EXPECT_NE(usage_text().find(option), std::string::npos) << option;
    // Only the program name is fixed, so a new version number does not break this test.
    EXPECT_TRUE(version_text().starts_with("zelquin-account-server ")) << version_text();
}

struct BadCommandLine {
    // Views of string literals, so the stored cases stay valid for as long as the tests run.
    std::vector<std::string_view> arguments;
    const char* error_mentions;
};

// Shows a failing case as the command line it stands for, with a space after each argument.
void PrintTo(const BadCommandLine& c, std::ostream* os) {
    for (const auto argument : c.arguments) *os << argument << ' ';
}

class RefusedCommandLine : public ::testing::TestWithParam<BadCommandLine> {};

// The error is searched for a fragment, so its wording may change as long as it still names the
// option or argument at fault.
TEST_P(RefusedCommandLine, NamesTheProblem) {
    const auto result = parse(GetParam().arguments);
    EXPECT_EQ(result.action, CommandLine::Action::Error);
    EXPECT_NE(result.error.find(GetParam().error_mentions), std::string::npos) << result.error;
}

// Apart from the cases about a missing option or value, each line carries a valid --cert and
// --key, so the fault under test is the only one. The numbers sit at the edges: prefix 33 is one
// too many for IPv4 and 129 for IPv6, 600001 ms is just over ten minutes and 60001 ms just over
// one. Counts are whole plain digits, so 1e3, 1.5 and -1 are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedCommandLine,
    ::testing::Values(
        BadCommandLine{{"--key", "k"}, "--cert"}, BadCommandLine{{"--cert", "c"}, "--key"},
        BadCommandLine{{"--cert", "c", "--key", "k", "--listen", "host:1"}, "--listen"},
        BadCommandLine{{"--cert", "c", "--key", "k", "--hash-cost", "low"}, "--hash-cost"},
        BadCommandLine{{"--cert", "c", "--key", "k", "--timeout-ms", "0"}, "--timeout-ms"},
        BadCommandLine{{"--cert", "c", "--key", "k", "--request-timeout-ms", "600001"},
                       "--request-timeout-ms"},
        BadCommandLine{{"--cert", "c", "--key", "k", "--workers", "-1"}, "--workers"},
        BadCommandLine{{"--cert", "c", "--key", "k", "--queue", "1e3"}, "--queue"},
        BadCommandLine{{"--cert", "c", "--key", "k", "--requests-per-address", "-1"},
                       "--requests-per-address"},
        BadCommandLine{{"--cert", "c", "--key", "k", "--penalty-ms", "60001"}, "--penalty-ms"},
        BadCommandLine{{"--cert", "c", "--key", "k", "--first-lock-s", "0"}, "--first-lock-s"},
        BadCommandLine{{"--cert", "c", "--key", "k", "--failure-window-s", "1.5"},
                       "--failure-window-s"},
        BadCommandLine{{"--cert", "c", "--key", "k", "--trusted-proxy", "10.0.0.0/33"},
                       "--trusted-proxy"},
        BadCommandLine{{"--cert", "c", "--key", "k", "--trusted-proxy", "::1/129"},
                       "--trusted-proxy"},
        BadCommandLine{{"--cert", "c", "--key", "k", "--trusted-proxy", "haproxy.local"},
                       "--trusted-proxy"},
        BadCommandLine{{"--cert", "c", "--key", "k", "--trusted-proxy", "10.0.0.1/"},
                       "--trusted-proxy"},
        BadCommandLine{{"--cert", "c", "--key", "k", "--metrics-listen", "localhost:9678"},
                       "--metrics-listen"},
        BadCommandLine{{"--cert", "c", "--key", "k", "--metrics-listen", "127.0.0.1"},
                       "--metrics-listen"},
        BadCommandLine{{"--cert", "c", "--key"}, "wants a value"},
        BadCommandLine{{"--cert", "c", "--key", "k", "--port", "1"}, "--port"},
        BadCommandLine{{"--cert", "c", "--key", "k", "extra"}, "extra"}));

}  // namespace

}  // namespace server
